#pragma once
#include <algorithm>
#include <vector>

// A list of listeners (not owned) in registration order. Adding one already
// listed does nothing; removing takes out the first equal entry.
//
// A listener may add or remove listeners (itself included) while it is being
// notified, so a walk runs over a copy taken when it starts: a listener
// removed meanwhile is skipped, one added meanwhile is not called this time.
template <typename T>
class ListenerList
{
public:
    bool add(T* listener)
    {
        if (!listener || contains(listener))
            return false;
        entries.push_back(listener);
        return true;
    }
    bool remove(T* listener)
    {
        const auto it = std::find(entries.begin(), entries.end(), listener);
        if (it == entries.end())
            return false;
        entries.erase(it);
        return true;
    }
    bool contains(const T* listener) const
    {
        return std::find(entries.begin(), entries.end(), listener) != entries.end();
    }
    bool empty() const { return entries.empty(); }
    std::size_t size() const { return entries.size(); }
    const std::vector<T*>& items() const { return entries; }

    template <typename Call>
    void forEach(Call&& call) const
    {
        const std::vector<T*> snapshot = entries;
        for (T* listener : snapshot) {
            if (contains(listener))
                call(listener);
        }
    }

private:
    std::vector<T*> entries;
};
