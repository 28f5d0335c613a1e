/*
 * Holds the built-in English (1033) and German (1031) dialog texts: the numbered strings and the
 * texts of the dialog-201 controls. It also holds the four string numbers every language must
 * supply and the ids of the dialog's controls. builtinLanguage looks a language up by identifier.
 * isDialogControl checks an id against the control list. The English failure texts come from
 * englishFailureText, so they match the engine's own wording.
 */
#include "tools/builder/builtin_texts.h"

#include "engine/failure_texts.h"

#include <algorithm>
#include <iterator>

namespace saddlebag::builder {

namespace {

// String 7 is the disk-space line 223: the first %s receives the required
// size, the second the available one (both like "120 Kb"). The line is 212
// dialog units wide, so the texts stay short.
const BuiltinLanguage kEnglish{
    1033,
    "English",
    {
        {4, "The installation is complete."},
        {5, "Choose the folder to install into:"},
        {6, "Installing, please wait..."},
        {7, "Space required: %s    Available: %s"},
        {failure_text::kIncomplete, englishFailureText(failure_text::kIncomplete)},
        {failure_text::kMoreFailures, englishFailureText(failure_text::kMoreFailures)},
        {failure_text::kLogHint, englishFailureText(failure_text::kLogHint)},
        {failure_text::kDamaged, englishFailureText(failure_text::kDamaged)},
        {failure_text::kBadSwitch, englishFailureText(failure_text::kBadSwitch)},
    },
    {
        {1, "Install"},
        {2, "Cancel"},
        {5, "I Agree"},
        {222, "Destination folder:"},
        {224, "Program group:"},
        {226, "Components to install:"},
        {228, "Overall progress:"},
        {238, "Language:"},
        {239,
         "Please read the following license agreement. Click \"I Agree\" to accept it "
         "and continue."},
    },
};

// Keeps the placeholders of each English entry, with the same kind and in the same order (%s twice
// for string 7; %d and %s in the failure texts). Umlauts and the „…" quotes are UTF-8 here and
// must exist in the project's code page for toAnsi to accept them.
const BuiltinLanguage kGerman{
    1031,
    "Deutsch",
    {
        {4, "Die Installation ist abgeschlossen."},
        {5, "Wählen Sie den Zielordner:"},
        {6, "Installation läuft, bitte warten..."},
        {7, "Benötigt: %s    Verfügbar: %s"},
        {failure_text::kIncomplete,
         "Die Installation ist unvollständig. Folgendes konnte nicht installiert werden:"},
        {failure_text::kMoreFailures, "und %d weitere"},
        {failure_text::kLogHint, "Einzelheiten stehen in der Protokolldatei %s."},
        {failure_text::kDamaged,
         "Dieses Installationsprogramm ist beschädigt oder unvollständig. Bitte laden Sie es "
         "erneut herunter."},
        {failure_text::kBadSwitch,
         "Unbekannte oder nicht erlaubte Befehlszeilenoption: %s\r\n\r\n"
         "Optionen: /S (ohne Rückfragen), /LOG=Datei, /D=Ordner (als letzte)."},
    },
    {
        {1, "Installieren"},
        {2, "Abbrechen"},
        {5, "Annehmen"},
        {222, "Zielordner:"},
        {224, "Programmgruppe:"},
        {226, "Zu installierende Komponenten:"},
        {228, "Gesamtfortschritt:"},
        {238, "Sprache:"},
        {239,
         "Bitte lesen Sie den folgenden Lizenzvertrag. Klicken Sie auf \u201EAnnehmen\u201C, "
         "um ihn anzunehmen und fortzufahren."},
    },
};

// Also lists controls that no built-in language gives a text, such as 223 (the disk-space line)
// and 203 to 208, so a project may still name them.
const int kDialogControls[] = {1,   2,   5,   203, 204, 205, 206, 207, 208, 222, 223,
                               224, 225, 226, 228, 230, 231, 234, 235, 236, 238, 239};

}  // namespace

// The numbers 4 to 7 are the first four keys of each built-in `strings` map.
const StringUse kUsedStrings[4] = {
    {4, "text of the message box shown when the installation has finished"},
    {5, "title of the folder browser"},
    {6, "heading shown while installing"},
    {7, "disk-space line: the required size, then the available size, each as %s"},
};

// Returns addresses of static objects that live as long as the program; an unknown identifier
// gives null.
const BuiltinLanguage* builtinLanguage(int id) {
    if (id == kEnglish.id) return &kEnglish;
    if (id == kGerman.id) return &kGerman;
    return nullptr;
}

// A linear search over the 22 ids; their order does not matter to it.
bool isDialogControl(int id) {
    return std::find(std::begin(kDialogControls), std::end(kDialogControls), id) !=
           std::end(kDialogControls);
}

}  // namespace saddlebag::builder
