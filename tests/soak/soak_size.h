#pragma once

#include <QDateTime>
#include <QtGlobal>

// How many rounds a soak test runs: QUILLANE_SOAK_COUNT when set (./dev soak sets 500), else a
// size that keeps the normal suite quick.
inline int soak_count() {
    bool ok = false;
    const int count = qEnvironmentVariableIntValue("QUILLANE_SOAK_COUNT", &ok);
    return ok && count > 0 ? count : 20;
}

// The random seed: QUILLANE_SOAK_SEED repeats a run that failed (each test prints its seed).
inline quint32 soak_seed() {
    bool ok = false;
    const int seed = qEnvironmentVariableIntValue("QUILLANE_SOAK_SEED", &ok);
    return ok ? quint32(seed) : quint32(qint64(QDateTime::currentMSecsSinceEpoch()) & 0x7fffffff);
}
