#pragma once

#include "results/Workbook.h"

#include <filesystem>
#include <memory>

// The format-specific workbook classes behind CreateWorkbook and ReadWorkbook.
namespace kr::detail {

std::unique_ptr<TWorkbookWriter> CreateXlsxWorkbook(const std::filesystem::path& path,
                                                    const TWorkbookOptions& options);
std::unique_ptr<TWorkbookWriter> CreateXlsWorkbook(const std::filesystem::path& path,
                                                   const TWorkbookOptions& options);
std::unique_ptr<TWorkbookReader> ReadXlsxWorkbook(const std::filesystem::path& path);
std::unique_ptr<TWorkbookReader> ReadXlsWorkbook(const std::filesystem::path& path);

} // namespace kr::detail
