#pragma once
// The time limit of an evaluation where the engine's own count of loops and calls cannot
// reach: a statement that the expression runs on the Firebird database. Past the deadline
// the statement is cancelled through the client, from a thread of this object's own, and
// fails; the expression then fails as any failing one does, and the connection serves the
// next evaluation. One per library call, made at its first limited evaluation (Appel); its
// thread sleeps while no evaluation is armed.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace varen {

namespace db {
class Database;
}

class SurveillanceDuree {
public:
    SurveillanceDuree();
    // Stops and joins the thread.
    ~SurveillanceDuree();
    SurveillanceDuree(const SurveillanceDuree&) = delete;
    SurveillanceDuree& operator=(const SurveillanceDuree&) = delete;

    // From now until desarmer(): at echeance the evaluation is over its time, and the
    // operation that base runs then is cancelled (asked again every few milliseconds until
    // desarmer, for a statement started after the first request).
    void armer(std::chrono::steady_clock::time_point echeance, db::Database* base);
    // The database the evaluation uses, when it opens it during the run.
    void surveiller(db::Database* base);
    // Ends the watch, on the evaluation's thread; true when the deadline passed while
    // armed. Any request still pending is taken back, so that it cannot end the
    // connection's next operation.
    bool desarmer();

private:
    void boucle();

    std::mutex garde_;
    std::condition_variable reveil_;
    bool arme_ = false;
    bool fin_ = false;
    bool depasse_ = false;
    bool annule_ = false;
    std::chrono::steady_clock::time_point echeance_;
    db::Database* base_ = nullptr;
    std::thread fil_;
};

}  // namespace varen
