#pragma once

// The object of a class constructed last, as a static slot that its
// destructor clears so that no caller gets a destroyed object.
template<typename T>
class OVRegisteredInstance
{
public:
    static T *registered() { return slot(); }

protected:
    explicit OVRegisteredInstance(T *self) : m_self(self) { slot() = self; }
    ~OVRegisteredInstance()
    {
        if (slot() == m_self)
            slot() = nullptr;
    }
    OVRegisteredInstance(const OVRegisteredInstance &) = delete;
    OVRegisteredInstance &operator=(const OVRegisteredInstance &) = delete;

private:
    static T *&slot()
    {
        static T *instance = nullptr;
        return instance;
    }
    T *m_self;
};
