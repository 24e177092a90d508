#pragma once
// What the operator forms 6, 16, 18, 19, 20, 24 and 25 bind: per form every binding with
// the kind of control and its caption ("" for a box without a caption of its own), and
// the picker buttons. A binding that stands twice is listed twice. A row with `last`
// stands for the run of slots from its own number up to `last`, all alike.
struct BindingRow {
    int layout;
    const char* binding;  // "INDI.LOG022", "PJ.GRUNDORT", "=kunde_name"
    const char* kind;     // check, text, combo, memo, option
    const char* caption;
    int last = 0;
};

inline const BindingRow kOperatorBindingsC[] = {
        // Form 6: Bayernwerke commissioning and change notice.
        {6, "KP.FIRMA1", "text", "Name des NB"},
        {6, "KP.STRASSE", "text", "Straße und Haus-Nr. bzw. Postfach"},
        {6, "KP.PLZ_ORT", "text", "Postleitzahl"},
        {6, "KP.ORT", "text", "Ort"},
        {6, "PJ.OBJEKTSTRASSE", "text", "Straße und Haus-Nr."},
        {6, "PJ.OBJEKTPLZ", "text", "Postleitzahl"},
        {6, "PJ.OBJEKTORT", "text", "Ort"},
        {6, "PJ.OBJEKTFLUR", "text", "Ortsteil / Flurstück-Nr. / Etage"},
        {6, "PJ.OBJEKTBAUGEBIET", "text", "Bei Neubaugebieten Name des Baugebietes"},
        {6, "PJ.OBJEKTEVUNR", "text", "Bei vorhandener Anlage: Zähler bzw. NB-Kundennummer"},
        {6, "INDI.LOG001", "check", "a) Wohnung"},
        {6, "INDI.LOG002", "check", "b)  Gewerbe u. Branche"},
        {6, "INDI.LOG003", "check", "c)  Gemeinschaftsanlage"},
        {6, "INDI.LOG004", "check", "d)"},
        {6, "INDI.LOG005", "check", "Inbetriebsetzung"},
        {6, "INDI.LOG006", "check", "Neuanlage"},
        {6, "INDI.LOG007", "check", "E-Heizung / Wärmepumpe **)"},
        {6, "INDI.LOG008", "check", "Erzeugungsanlage"},
        {6, "INDI.LOG009", "check", "Wiederinbetriebsetzung"},
        {6, "INDI.LOG010", "check", "Anlagenveränderung"},
        {6, "INDI.LOG011", "check", "Leistungserhöhung *)"},
        {6, "INDI.LOG012", "check", "Anlagentrennung"},
        {6, "INDI.LOG013", "check", "Anlagenzusammenlegung"},
        {6, "INDI.LOG014", "check", "Umlegung"},
        {6, "INDI.LOG015", "check", "Anschlussnutzung einstellen"},
        {6, "INDI.LOG087", "check", "Renovierungsaufwand > 25% des Gebäudewertes"},
        {6, "INDI.MITTEL004", "text", "*) Bezeichnung des Gerätes"},
        {6, "INDI.MITTEL005", "text", "Anschlussleistung (kW)"},
        {6, "INDI.MITTEL006", "text", "*) Bezeichnung des Gerätes"},
        {6, "INDI.MITTEL007", "text", "Anschlussleistung (kW)"},
        {6, "INDI.LOG016", "check", "Ort der Messeinrichtung"},
        {6, "INDI.LOG017", "check", "Keller"},
        {6, "INDI.LOG018", "check", "Flur"},
        {6, "INDI.LOG019", "check", "HA-Raum"},
        {6, "INDI.LOG020", "check", "Zähleranschlusssäule"},
        {6, "INDI.LOG021", "check", ""},
        {6, "INDI.MITTEL008", "text", "Name des Messstellenbetreibers"},
        {6, "INDI.MITTEL013", "text", "Telefonnummer zur Fernauslesung"},
        {6, "INDI.LOG086", "check", "Impulsweitergabe gewünscht"},
        {6, "INDI.KURZ001", "combo", "", 4},
        {6, "INDI.KURZ005", "text", "", 8},
        {6, "INDI.MITTEL009", "text", "Zählernummer", 12},
        {6, "INDI.LOG022", "check", "", 85},
        {6, "=kunde_name", "text", "Name, Vorname"},
        {6, "=kunde_firma", "text", "Firmenname"},
        {6, "KV.STRASSE", "text", "Straße und Haus-Nr."},
        {6, "KV.PLZ_ORT", "text", "Postleitzahl"},
        {6, "KV.ORT", "text", "Ort"},
        {6, "=kunde_tel_fax_mail", "text", "Telefon, Fax, E-Mail"},
        {6, "KV.REGISTER", "text", "Registergericht / Registernummer bei Firma"},
        {6, "KV.GEBURTSTAG", "text", "Geburtsdatum bei Privatpersonen"},
        {6, "PJ.GRUNDNAME", "text", "Name, Vorname bzw. Firmenname"},
        {6, "PJ.GRUNDSTRASSE", "text", "Straße und Haus-Nr."},
        {6, "PJ.GRUNDPLZ", "text", "Postleitzahl"},
        {6, "PJ.GRUNDORT", "text", "Ort"},
        {6, "PJ.GRUNDORT", "text", "Ort"},
        {6, "PJ.GRUNDTEL", "text", "Telefon"},
        {6, "PJ.GRUNDFAX", "text", "Fax"},
        {6, "PJ.GRUNDMAIL", "text", "E-Mail"},
        {6, "INDI.MITTEL017", "text", "Name, Vorname bzw. Firmenname"},
        {6, "INDI.MITTEL018", "text", "Straße und Haus-Nr."},
        {6, "INDI.MITTEL019", "text", "Postleitzahl"},
        {6, "INDI.MITTEL020", "text", "Ort"},
        {6, "INST.NAME", "text", "Name der eingetragenen verantwortlichen Elektrofachkraft:"},
        {6, "INST.EVU", "text", "Eingetragen bei NB:"},
        {6, "INST.AUSWEIS", "text", "Ausweisnummer:"},
        {6, "PJ.TERMIN", "text", ""},
        {6, "PJ.TERMINTEXT", "text", ""},
        {6, "INDI.MEMO001", "memo", ""},
        {6, "INDI.MITTEL001", "text", "", 3},
        // Form 16: Stadtwerke Weinheim completion notice.
        {16, "INDI.INT001", "option", ""},
        {16, "PJ.OBJEKTSTRASSE", "text", "Straße und Haus-Nr."},
        {16, "PJ.OBJEKTORT", "text", "Ort"},
        {16, "KV.NACHNAME", "text", "Name"},
        {16, "KV.VORNAME", "text", "Vorname"},
        {16, "KV.STRASSE", "text", "Straße und Haus-Nr."},
        {16, "KV.ORT", "text", "Ort"},
        {16, "KV.TEL", "text", "Telefon"},
        {16, "INDI.KURZ001", "text", "", 6},
        {16, "INDI.LOG001", "check", "Wechselstrom"},
        {16, "INDI.LOG002", "check", "Drehstrom"},
        {16, "INDI.LOG003", "check", "Messsatz"},
        {16, "INDI.LOG004", "check", "Doppeltarifzähler"},
        {16, "INDI.LOG005", "check", "Haushalt"},
        {16, "INDI.LOG006", "check", "Gewerbe"},
        {16, "INDI.LOG007", "check", "Allgemein"},
        {16, "INDI.LOG008", "check", "Heizung / Wärmepumpe"},
        {16, "INDI.LOG009", "check", "mit Zusatzheizung"},
        {16, "INDI.LOG010", "check", "ohne Zusatzheizung"},
        {16, "INDI.LOG011", "check", "Eigentumszähler des Kunden"},
        {16, "INDI.LOG012", "check", "Ja"},
        {16, "INDI.LOG013", "check", "Nein"},
        {16, "INDI.LOG014", "check", "Spannungsebene"},
        {16, "INDI.LOG015", "check", "Niederspannung"},
        {16, "INDI.LOG016", "check", "Mittelspannung"},
        {16, "INST.STRASSE", "text", "Straße und Haus-Nr."},
        {16, "INST.PLZ_ORT", "text", "Postleitzahl"},
        {16, "INST.ORT", "text", "Ort"},
        {16, "INST.TEL", "text", "Telefon"},
        {16, "INST.EVU", "text", "EVU"},
        {16, "INST.AUSWEIS", "text", ""},
};

struct PickerRow {
    int layout;
    const char* member;
    const char* picker;  // customer, gridOperator, installer, landowner
    const char* caption;
    bool tabStop;
};

inline const PickerRow kOperatorPickersC[] = {
        {6, "cmdFilter", "customer", "Kunde auswählen", true},
        {6, "Cmd1", "gridOperator", "NB auswählen", true},
        {6, "Cmd2", "installer", "Installateur auswählen", true},
        {16, "cmdFilter", "customer", "Auswählen", true},
        {16, "Cmd2", "installer", "Installateur auswählen", false},
};
