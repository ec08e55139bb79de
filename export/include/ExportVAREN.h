#pragma once
/* The exports of libExportVAREN, for a host that loads the library (dlopen) and calls them.

   Strings are the host's reference-counted UTF-16 strings: a pointer to the first
   character, null for the empty string. The 32-bit character count stands in the four
   bytes before the first character and a 32-bit reference count in the four bytes before
   that; the text ends with a null character. A block is allocated with the C library's
   malloc and starts at the reference count (8 bytes before the first character); whoever
   drops the last reference releases it with free. A negative reference count marks a
   constant string that nobody counts or frees.

   A function with a string result receives first a pointer to the caller's string
   variable (the result slot). The library releases the reference the slot held, stores
   its own result there (a new string with one reference, which the caller now owns) and
   returns the slot pointer. String arguments may be null (empty); the library holds its
   own reference to each of them for the duration of the call.

   Integers are signed 32-bit. On 32-bit x86 the functions use the standard Windows
   calling convention (stdcall); other targets use their ordinary C convention.

   No exception leaves these functions. Calls are not re-entrant: one call at a time, on
   the host's user-interface thread. */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__i386__) || defined(_M_IX86)
#define VAREN_STDCALL __attribute__((stdcall))
#else
#define VAREN_STDCALL
#endif

typedef char16_t VarenChar;

/* Runs the export code into the file path, with the filters and options of the
   sub-parameter string (first character the key/value separator, second the item
   separator, then KEY, separator, VALUE items: PUSAG, PFOUR, PELEV, PART, PFAM, PESP,
   PLOT, PIDF, DATEDEB, DATEFIN, ENTETE, DEBUG). The result is empty on success, or an
   error text: "Type d'exportation iniexistante" for a code without definition lines,
   otherwise the error's class name, " -- " and its message. Every call ends by
   committing the call's transaction, disconnecting and freeing what it created. */
VarenChar** VAREN_STDCALL ExportVAREN_Exp(VarenChar** resultat, const VarenChar* code, const VarenChar* sousParam,
                                          const VarenChar* fichier);

/* ExportVAREN_Exp that also stores in *lignes (when not null) the number of lines it
   wrote into the file, the header included (0 when the call fails before writing), so
   that a host can report it without reading the file back. */
VarenChar** VAREN_STDCALL ExportVAREN_ExpCompte(VarenChar** resultat, const VarenChar* code, const VarenChar* sousParam,
                                                const VarenChar* fichier, int32_t* lignes);

/* The normalised market line of one weighing (slip, slaughter and weighing numbers): the
   line of the built-in definition "MCH_NORM_N" followed by that of the site's definition
   "MCH_NORM_S" (nothing when it does not exist), fixed-width fields each followed by "|".
   Only weighings of the last 30 days up to today's midnight give a line; others give an
   empty text. An error in one definition gives, in place of its part, the error's class
   name, " -- " and its message. Shows no window. */
VarenChar** VAREN_STDCALL ExportVAREN_ExpLigne(VarenChar** resultat, int32_t noBon, int32_t noTuerie,
                                               const VarenChar* noPesee);

/* The header of the market lines ("MCH_NORM_N" then "MCH_NORM_S"). Installs or updates
   the built-in definition "MCH_NORM_N" first (once per database, recorded in VERSCRIPT
   under "EXPORTVAREN"); when the database cannot be opened or that update fails, the
   result is empty. */
VarenChar** VAREN_STDCALL ExportVAREN_ExpEntete(VarenChar** resultat);

/* The editor of export definitions, shown modally on the registered database; returns
   when it closes. Whatever the user saved is committed, the rest rolled back; the call
   leaves no connection behind. Creates the application object of the windows when the
   host has none. Without any display (no application object, no DISPLAY, WAYLAND_DISPLAY
   nor QT_QPA_PLATFORM) it writes one line on standard error and returns without opening
   the database. */
void VAREN_STDCALL ExportVAREN_Maj(void);

/* Before the host unloads the library: forgets what the scripts kept. A second call does
   nothing. */
void VAREN_STDCALL FinalizeDws(void);

#ifdef __cplusplus
}
#endif
