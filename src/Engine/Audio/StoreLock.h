#pragma once
#include "Audio/FileManagerBase.h"
#include <QMutexLocker>
#include <QRecursiveMutex>
#include <memory>

// Holds the owner's store mutex for the scope when it has one: analysis
// threads read sources under it while compaction and consolidation rewrite
// them.
class StoreLock
{
public:
    explicit StoreLock(FileManagerBase* owner)
    {
        QRecursiveMutex* mutex = owner ? owner->getStoreMutex() : nullptr;
        if (mutex)
            locker.reset(new QMutexLocker(mutex));
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

private:
    std::unique_ptr<QMutexLocker> locker;
};
