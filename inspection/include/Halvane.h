#pragma once
/* The exports of libHalvane, the post-mortem inspection library, for a host that loads it
   (dlopen) and calls them.

   Strings are the host's short strings: a pointer to a length byte (0 to 255) followed by
   that many characters in Windows-1252, the code page of the sites; no terminating null.
   The library copies them before use and keeps no pointer to them. A null pointer reads
   as the empty string.

   Integers are signed 32-bit. The date is passed by value as an 8-byte double: whole days
   since 30 December 1899, the fraction being the time of day (local time).

   On 32-bit x86 the functions use the standard Windows calling convention (stdcall);
   other targets use their ordinary C convention. No exception leaves these functions.
   Calls are not re-entrant: one call at a time, on the host's user-interface thread. */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__i386__) || defined(_M_IX86)
#define HALVANE_STDCALL __attribute__((stdcall))
#else
#define HALVANE_STDCALL
#endif

/* A short string: its length byte, then the characters. */
typedef const unsigned char* HalvaneShortString;

/* One inspection of one carcass, on the registered database. The mode, compared exactly:
     "L"  the lesion form, then the carcass's summary row is refreshed and committed;
     "I"  the incident form (every incident code), then the same;
     "IP" the incident form without the codes of display priority 1 and 2, then the same;
     "C"  the consignment of the animal through the reasons form: refreshed and committed
          unless the animal was already consigned (the work is then rolled back);
     "N"  the notifiable lesions form, then committed (the summary is left as it is);
   anything else opens nothing. The carcass is (espece, tuerie, date), the animal on it
   (pays, ident); bon is the entry slip of the summary row; oper and poste are recorded on
   the rows written. The call connects, works, commits or rolls back, and disconnects;
   an error is shown to the user in French and the call's work rolled back.
   Values that cannot name a carcass are refused before anything opens, with one message
   that says why: an empty species, country or identification, bon or tuerie not above 0,
   a date that is not a finite day between 1900 and 2100, a string holding a NUL or other
   control byte or a byte Windows-1252 leaves undefined, or a text longer than its column
   (espece 1, pays 2, ident 12, oper 8, poste 3). Without a display that can really be
   opened (no application object, and neither DISPLAY's X server nor WAYLAND_DISPLAY's
   compositor answers, nor QT_QPA_PLATFORM names a platform without a server) it writes
   one line on standard error and returns without opening the database.
   Form_Insp_Resultat tells how the call ended. */
void HALVANE_STDCALL Form_Insp_DLLXE(HalvaneShortString mode, int32_t bon, int32_t tuerie, double date,
                                     HalvaneShortString pays, HalvaneShortString ident, HalvaneShortString espece,
                                     HalvaneShortString oper, HalvaneShortString poste);

/* The same, after making the host's main window the owner of every window the library
   creates from now on (for this and later calls). fenetre is a native window id: an X11
   window on a desktop that has window ids; elsewhere it is kept and ignored. */
void HALVANE_STDCALL Form_Insp_DLLXEH(uint32_t fenetre, HalvaneShortString mode, int32_t bon, int32_t tuerie,
                                      double date, HalvaneShortString pays, HalvaneShortString ident,
                                      HalvaneShortString espece, HalvaneShortString oper, HalvaneShortString poste);

/* How the last call of Form_Insp_DLLXE or Form_Insp_DLLXEH ended (the two return nothing):
     0  done: the mode's work is committed (also when the inspector cancelled a form, an
        animal already consigned was refused with its message, or the mode is unknown);
     1  nothing done: no display could be opened, the values named no carcass (the
        message said why) or the database could not be opened;
     2  an error was shown to the inspector during the call: what it concerned was not
        recorded (the rest of the call's work is kept when the error came from a form,
        rolled back when it ended the call). */
int32_t HALVANE_STDCALL Form_Insp_Resultat(void);

#ifdef __cplusplus
}
#endif
