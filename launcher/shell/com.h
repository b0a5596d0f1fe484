// COM references without a Release on every path: Com<T> holds one for a scope, and
// release(p) lets go of one kept in a global and clears it.
#pragma once

template <class T> void release(T*& p)
{
    if (p) p->Release();
    p = nullptr;
}

template <class T> class Com {
  public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() { release(p_); }
    // for the call that fills it; whatever it held is let go first
    T** put()
    {
        release(p_);
        return &p_;
    }
    // hands the reference on: the caller releases it
    T* detach()
    {
        T* p = p_;
        p_ = nullptr;
        return p;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

  private:
    T* p_ = nullptr;
};
