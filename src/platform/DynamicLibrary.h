#pragma once

#include <filesystem>
#include <string>

namespace kr {

// One loaded shared library (dlopen with every symbol resolved at once, symbols
// kept local); closed when the object goes.
class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary() { Close(); }
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;

    // Loads the library at `path`; false (with ErrorText) when it cannot be loaded.
    bool Open(const std::filesystem::path& path);

    // Loads a private copy of the library. The loader hands out an already loaded
    // library again when the path is the same, so a library rebuilt under the old
    // name would otherwise keep running the old code while any handle to it lives.
    bool OpenCopy(const std::filesystem::path& path);

    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    const std::string& ErrorText() const { return error_; }

    // The address of an exported symbol, nullptr when there is none.
    void* Symbol(const char* name) const;

    // An exported function with the given signature, nullptr when there is none.
    template <typename Signature> Signature* Function(const char* name) const {
        return reinterpret_cast<Signature*>(Symbol(name));
    }

private:
    void* handle_ = nullptr;
    std::string error_;
};

} // namespace kr
