// Network adapter addresses, read from a stand-in for /sys/class/net.
#include "platform/identity.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace varen::platform;

namespace {

// Creates the interface's folder with one-line ifindex, type and address files. An ASSERT inside
// the lambda only leaves the lambda, so a failed open skips that one file while the other two are
// still tried.
void addInterface(const QTemporaryDir& root, const QString& name, int index, int type, const QByteArray& address)
{
    const QString dir = root.filePath(name);
    QDir().mkpath(dir);
    auto put = [&](const char* file, const QByteArray& text) {
        QFile f(dir + '/' + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text + "\n");
    };
    put("ifindex", QByteArray::number(index));
    put("type", QByteArray::number(type));
    put("address", address);
}

TEST(AdapterAddresses, KernelOrderWithoutLoopbackOrEmptyAddresses)
{
    QTemporaryDir root;
    // Interfaces are created out of index order, so the result's order (eth0 with ifindex 2 before
    // wlan0 with 3) cannot come from creation order.
    addInterface(root, "lo", 1, 772, "00:00:00:00:00:00");
    addInterface(root, "wlan0", 3, 1, "a4:5e:60:0b:1c:2d");
    addInterface(root, "eth0", 2, 1, "02:fc:00:00:00:01");
    addInterface(root, "tun0", 4, 65534, "");  // no hardware address
    addInterface(root, "dummy0", 5, 1, "00:00:00:00:00:00");  // all zero
    addInterface(root, "ib0", 6, 32, "80:00:00:48:fe:80:00:00:00:00:00:00:00:00:00:00:00:00:00:00");
    // Only the two six-byte, non-zero addresses survive, in upper case with dashes:
    // "02:fc:00:00:00:01" becomes "02-FC-00-00-00-01".
    EXPECT_EQ(adapterAddresses(root.path()), (QStringList{"02-FC-00-00-00-01", "A4-5E-60-0B-1C-2D"}));
}

TEST(AdapterAddresses, NoneWhenThereIsNoFolder)
{
    // A root that does not exist gives an empty list, not an error.
    EXPECT_TRUE(adapterAddresses("/nonexistent/sys/class/net").isEmpty());
}

TEST(AdapterAddresses, ThisMachinesAreWellFormed)
{
    // Reads the machine's own adapters; with none the loop checks nothing and passes, otherwise
    // each must be six upper-case hex pairs joined by dashes.
    static const QRegularExpression form("^[0-9A-F]{2}(-[0-9A-F]{2}){5}$");
    for (const QString& a : adapterAddresses())
        EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
}

}  // namespace
