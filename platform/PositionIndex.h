#pragma once
// Positions in a list of texts, found by a 32-bit hash of each text: open
// addressing with linear probing, kept at most half full. The index holds
// no texts; the caller tells with `equal(position)` whether the text at a
// position is the one looked for, so a lookup needs no copy of either.
#include <QtGlobal>

#include <vector>

class TPositionIndex {
public:
    // Makes room for `count` positions in all, growing by doubling.
    void Reserve(size_t count)
    {
        if (count * 2 <= m_slots.size())
            return;
        size_t size = qMax<size_t>(kMinSlots, m_slots.size());
        while (size < count * 2)
            size *= 2;
        Rehash(size);
    }

    // Whether `hash` is held for a position that `equal` accepts; `slot` is
    // that slot, or else the free slot where the probe ended. Reserve first:
    // an index without slots finds nothing and gives no slot.
    template <class Equal>
    bool Find(quint32 hash, Equal &&equal, size_t &slot) const
    {
        if (m_slots.empty())
            return false;
        const size_t mask = m_slots.size() - 1;
        const size_t start = hash & mask;
        for (size_t i = start;; i = (i + 1) & mask) {
            const TSlot &s = m_slots[i];
            if (s.At == 0 || (s.Hash == hash && equal(size_t(s.At - 1)))) {
                slot = i;
                Walked(start, i, mask);
                return s.At != 0;
            }
        }
    }

    // Asks the processor for the slot a coming Find of `hash` starts at.
    void Prefetch(quint32 hash) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]);
    }

    // The position held in a slot that Find accepted.
    size_t PositionAt(size_t slot) const { return size_t(m_slots[slot].At - 1); }

    // The first free slot at or after `slot`.
    size_t FreeFrom(size_t slot) const
    {
        const size_t mask = m_slots.size() - 1;
        const size_t start = slot;
        while (m_slots[slot].At != 0)
            slot = (slot + 1) & mask;
        Walked(start, slot, mask);
        return slot;
    }

    // Puts `position` with its hash into a free slot that Find or FreeFrom gave.
    void Put(size_t slot, quint32 hash, size_t position) { m_slots[slot] = TSlot{hash, quint32(position + 1)}; }

    void Clear()
    {
        m_slots.clear();
        m_slots.shrink_to_fit();
    }

    // The most slots one Find or FreeFrom has walked since the index was
    // made (a Clear does not forget it): how well the hash keeps the texts
    // apart. Keyed hashes keep it near the logarithm of the count.
    size_t LongestProbe() const { return m_longestProbe; }

private:
    static constexpr size_t kMinSlots = 64;
    struct TSlot {
        quint32 Hash;
        quint32 At;   // position + 1; 0 for a free slot
    };

    void Rehash(size_t size)
    {
        std::vector<TSlot> old;
        old.swap(m_slots);
        m_slots.assign(size, TSlot{0, 0});
        const size_t mask = size - 1;
        for (const TSlot &s : old) {
            if (s.At == 0)
                continue;
            size_t i = s.Hash & mask;
            while (m_slots[i].At != 0)
                i = (i + 1) & mask;
            m_slots[i] = s;
        }
    }

    void Walked(size_t from, size_t to, size_t mask) const
    {
        m_longestProbe = qMax(m_longestProbe, ((to - from) & mask) + 1);
    }

    std::vector<TSlot> m_slots;
    mutable size_t m_longestProbe = 0;
};
