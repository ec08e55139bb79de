#pragma once
// One call into a library, from its start to its teardown. Every call builds one: the
// export library's entry points (a ContexteExport), the inspection library's, each varen
// command that works as a host, the tests and the benchmarks. It owns the call's
// connection module and its stop flag. Whatever works for the call is handed it
// explicitly (the script host carries it to the library functions): the library keeps
// no reference to a call in progress, so a call made inside another one, or on another
// thread, stays apart from it.
#include <QString>
#include <memory>

namespace varen {

class TFConnexion_mod;
class LectureCorrespondances;
class SurveillanceDuree;

class Appel {
public:
    Appel();
    // Releases the connection as libererConnexion does; its errors have nobody left to
    // tell. A derived call tears its own modules down first.
    virtual ~Appel();
    Appel(const Appel&) = delete;
    Appel& operator=(const Appel&) = delete;

    // Creates the connection module, which locates and opens the database (or goes
    // degraded, setting ArretConnexion when the call should stop).
    TFConnexion_mod& connecter();
    // What an entry point does at the end of its call: commit the main transaction if it
    // is active, disconnect, free the module. Its errors reach the caller; the module is
    // freed all the same.
    void libererConnexion();

    // The connection module of the call, once connecter() has made it.
    std::unique_ptr<TFConnexion_mod> FConnexion_mod;
    // True means "stop": the database could not be opened, or a start-up step failed.
    bool ArretConnexion = false;
    // Whether an expression that reaches the database may open it when the call has not
    // (varen eval opens it only then).
    bool connexionALaDemande = false;
    // The value correspondences the call's expressions looked up (the script host's),
    // made at the first question; it goes before the connection.
    std::shared_ptr<LectureCorrespondances> correspondances;
    // What cancels the database work of an expression past its time limit, made at the
    // call's first limited evaluation; its thread ends with the call.
    std::shared_ptr<SurveillanceDuree> surveillanceDuree;
};

}  // namespace varen
