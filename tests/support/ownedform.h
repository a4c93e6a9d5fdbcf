#pragma once
// A window made as the application object makes it, owned by the test: the
// window is released and its global cleared when the owner goes, also when a
// failed comparison leaves the test early.
#include "platform/Application.h"

template <class T>
class OwnedForm {
public:
    explicit OwnedForm(T *&global) : m_global(global)
    {
        try {
            CreateFormLikeApplication(global);
        } catch (...) {
            Release();
            throw;
        }
    }
    ~OwnedForm() { Release(); }
    OwnedForm(const OwnedForm &) = delete;
    OwnedForm &operator=(const OwnedForm &) = delete;

    T *get() const { return m_global; }
    T *operator->() const { return m_global; }

private:
    void Release()
    {
        delete m_global;
        m_global = nullptr;
    }

    T *&m_global;
};
