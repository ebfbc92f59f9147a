// A scoped override of a layer's seam for tests: takes a copy of the seam, lets the test change
// its members, and puts the copy back when it goes out of scope.
#pragma once

#include <utility>

template <class TSeamType> class TScopedSeam
{
  public:
    explicit TScopedSeam(TSeamType &seam) : m_seam(seam), m_saved(seam) {}
    ~TScopedSeam() { m_seam = std::move(m_saved); }
    TScopedSeam(const TScopedSeam &) = delete;
    TScopedSeam &operator=(const TScopedSeam &) = delete;

    TSeamType *operator->() { return &m_seam; }
    TSeamType &operator*() { return m_seam; }

  private:
    TSeamType &m_seam;
    TSeamType m_saved;
};
