#pragma once
// A demonstration database of the host product: a French slaughterhouse with its
// reference tables and a few weeks of entry slips, lots, weighings and inspection
// results, on which the export engine, the inspection forms, the tests and the
// benchmarks run.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace varen::demo {

struct DemoOptions {
    int weighings = 2000;
    int days = 60;
    quint32 seed = 1;
};

// What was made, for the caller to print.
struct DemoCounts {
    int weighings = 0;
    int lots = 0;
    int slips = 0;
    int breeders = 0;
    int lesions = 0;
    int incidents = 0;
    int consignments = 0;  // carcasses held back (CARCASSE_CONSIGNE rows)
    int nonConformities = 0;  // ante-mortem findings
    int inspectionSummaries = 0;  // CARCASSE_INSP rows
    int dsdRows = 0;
    QDate firstDay;  // the window the weighings lie in
    QDate lastDay;
};

// The parameter lines used to create and open demo databases.
QStringList demoConnectionParams();
inline constexpr const char* kDemoUser = "SYSDBA";
inline constexpr const char* kDemoPassword = "masterkey";

// Creates a new dialect-1 database at path (WIN1252), runs the host schema and fills
// it. Weighings fall on the days from today - (days - 1) to today. The same seed and
// the same today give the same data. Refuses an existing file. Raises a varen::Exception
// (EInOutError for the file, the data layer's errors for the database) on failure.
DemoCounts createDemoDatabase(const QString& path, const DemoOptions& options = {}, QDate today = QDate::currentDate());

// Day counts since 30/12/1899, as the database layer binds date-times.
double toDayCount(QDate date);
QDate fromDayCount(double days);

}  // namespace varen::demo
