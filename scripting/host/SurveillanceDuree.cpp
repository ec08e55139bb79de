/*
 * Watches one evaluation's deadline from a thread of its own. The thread sleeps on reveil_ until
 * an evaluation is armed, then waits until echeance_. Past it, the thread sets depasse_, asks
 * base_ to cancel, and asks again every kRelance until the evaluation is disarmed. armer,
 * surveiller and desarmer change that state under garde_ and wake the thread; desarmer withdraws a
 * pending request outside the lock.
 */
#include "scripting/host/SurveillanceDuree.h"

#include "platform/db/database.h"

namespace varen {

namespace {
// How often a cancellation is asked again past the deadline.
constexpr auto kRelance = std::chrono::milliseconds(20);
}  // namespace

// fil_ is the last member, so the mutex, condition and flags exist before boucle first locks them.
SurveillanceDuree::SurveillanceDuree() : fil_([this] { boucle(); }) {}

SurveillanceDuree::~SurveillanceDuree()
{
    {
        const std::lock_guard<std::mutex> l(garde_);
        fin_ = true;
    }
    reveil_.notify_all();
    fil_.join();
}

void SurveillanceDuree::armer(std::chrono::steady_clock::time_point echeance, db::Database* base)
{
    {
        const std::lock_guard<std::mutex> l(garde_);
        arme_ = true;
        depasse_ = false;
        annule_ = false;
        echeance_ = echeance;
        base_ = base;
    }
    reveil_.notify_all();
}

void SurveillanceDuree::surveiller(db::Database* base)
{
    const std::lock_guard<std::mutex> l(garde_);
    base_ = base;
}

bool SurveillanceDuree::desarmer()
{
    bool depasse = false, annule = false;
    db::Database* base = nullptr;
    {
        // The thread asks for cancellations holding the lock: none is under way past here.
        const std::lock_guard<std::mutex> l(garde_);
        arme_ = false;
        depasse = depasse_;
        annule = annule_;
        base = base_;
        base_ = nullptr;
    }
    if (annule && base)
        base->withdrawCancel();
    return depasse;
}

void SurveillanceDuree::boucle()
{
    std::unique_lock<std::mutex> l(garde_);
    while (!fin_) {
        if (!arme_) {
            reveil_.wait(l);
            continue;
        }
        if (std::chrono::steady_clock::now() < echeance_) {
            reveil_.wait_until(l, echeance_);
            continue;
        }
        depasse_ = true;
        if (base_) {
            base_->cancelOperation();
            annule_ = true;
        }
        // A statement started after the first cancel is cancelled on a later round, until desarmer
        // clears arme_.
        reveil_.wait_for(l, kRelance);
    }
}

}  // namespace varen
