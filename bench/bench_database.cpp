#include "bench/bench_database.h"

#include "app/demo/demo_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#ifndef VAREN_BENCH_CACHE_DIR
#define VAREN_BENCH_CACHE_DIR "bench-cache"
#endif

namespace varen::bench {

BenchDatabase cachedDemoDatabase(int weighings)
{
    const demo::DemoOptions options{weighings, 60, 1};
    const QDate today = QDate::currentDate();
    QDir dir(QString::fromUtf8(VAREN_BENCH_CACHE_DIR));
    dir.mkpath(QStringLiteral("."));
    const QString stem = QStringLiteral("demo-%1-seed%2-").arg(weighings).arg(options.seed);
    const QString path = dir.absoluteFilePath(stem + today.toString(QStringLiteral("yyyyMMdd")) + ".fdb");

    if (!QFileInfo::exists(path)) {
        // Files of earlier days hold another period: drop them.
        for (const QString& old : dir.entryList({stem + "*.fdb"}, QDir::Files))
            if (dir.absoluteFilePath(old) != path)
                dir.remove(old);
        const QString building = path + ".building-" + QUuid::createUuid().toString(QUuid::Id128);
        demo::createDemoDatabase(building, options, today);
        if (!QFile::rename(building, path))
            QFile::remove(building);  // another process finished first
    }
    return {path, today.addDays(1 - options.days), today, weighings};
}

QString processFolder()
{
    static QTemporaryDir dir;
    return dir.path();
}

}  // namespace varen::bench
