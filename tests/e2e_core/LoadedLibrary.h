// The learner library loaded at run time, as a host loads it, and a learner
// made and driven through the library's exported symbols alone: this test
// program links no copy of the learner.
#pragma once

#include <dlfcn.h>

#include <new>
#include <string>

#include "learner/IrLearner.h"

class CLoadedLibrary {
public:
    explicit CLoadedLibrary(const char* path = IRLEARNER_LIBRARY_PATH)
        : m_pHandle(::dlopen(path, RTLD_NOW | RTLD_LOCAL))
    {
    }
    ~CLoadedLibrary() { Close(); }
    CLoadedLibrary(const CLoadedLibrary&) = delete;
    CLoadedLibrary& operator=(const CLoadedLibrary&) = delete;

    bool IsLoaded() const { return m_pHandle != nullptr; }
    static std::string LastError()
    {
        const char* error = ::dlerror();
        return error ? error : "";
    }
    int Close()
    {
        const int result = m_pHandle ? ::dlclose(m_pHandle) : 0;
        m_pHandle = nullptr;
        return result;
    }
    template <typename F>
    F* Find(const char* symbol) const
    {
        return m_pHandle ? reinterpret_cast<F*>(::dlsym(m_pHandle, symbol)) : nullptr;
    }

private:
    void* m_pHandle;
};

// The exported calls by their symbols; a member function takes the object
// first (Itanium C++ ABI).
class CLibraryLearner {
public:
    explicit CLibraryLearner(const CLoadedLibrary& library)
        : m_pConstruct(library.Find<void(CIrLearner*)>("_ZN10CIrLearnerC1Ev")),
          m_pOpenPort(library.Find<int(CIrLearner*, int)>("_ZN10CIrLearner8OpenPortEi")),
          m_pClosePort(library.Find<void(CIrLearner*)>("_ZN10CIrLearner9ClosePortEv")),
          m_pGetHardwareVersion(library.Find<void(CIrLearner*, CStringArray*, int)>(
              "_ZN10CIrLearner18GetHardwareVersionEP12CStringArrayi"))
    {
        if (!IsUsable()) return;
        m_pLearner = static_cast<CIrLearner*>(::operator new(sizeof(CIrLearner)));
        m_pConstruct(m_pLearner);
    }
    // The virtual destructor is the library's: reached through the object.
    ~CLibraryLearner() { delete m_pLearner; }
    CLibraryLearner(const CLibraryLearner&) = delete;
    CLibraryLearner& operator=(const CLibraryLearner&) = delete;

    bool IsUsable() const { return m_pConstruct && m_pOpenPort && m_pClosePort && m_pGetHardwareVersion; }
    int OpenPort(int port) { return m_pOpenPort(m_pLearner, port); }
    void ClosePort() { m_pClosePort(m_pLearner); }
    void GetHardwareVersion(CStringArray* lines, int hardwareType)
    {
        m_pGetHardwareVersion(m_pLearner, lines, hardwareType);
    }
    CIrLearner* operator->() const { return m_pLearner; }

private:
    void (*m_pConstruct)(CIrLearner*);
    int (*m_pOpenPort)(CIrLearner*, int);
    void (*m_pClosePort)(CIrLearner*);
    void (*m_pGetHardwareVersion)(CIrLearner*, CStringArray*, int);
    CIrLearner* m_pLearner = nullptr;
};
