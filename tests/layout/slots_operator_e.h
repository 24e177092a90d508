#pragma once
// What operator forms 9, 14, 33 and 35 bind: one row per control that binds a slot of the form's
// record, a project field, a customer, grid-operator or installer field or a computed text, with
// its kind (check, text, combo, memo) and caption ("" for an uncaptioned box).
struct OperatorSlotRowE {
    int form;
    const char* binding;
    const char* kind;
    const char* caption;
};
inline const OperatorSlotRowE kOperatorSlotsE[] = {
        // Form 35
        {35, "=kunde_name", "text", "Name, Vorname"},
        {35, "KV.STRASSE", "text", "Straße:"},
        {35, "KV.PLZ_ORT", "text", "PLZ Ort:"},
        {35, "KV.ORT", "text", ""},
        {35, "KV.TEL", "text", "Telefon:"},
        {35, "KV.MAIL", "text", "E-Mail:"},
        {35, "PJ.OBJEKTSTRASSE", "text", ""},
        {35, "PJ.OBJEKTPLZ", "text", ""},
        {35, "PJ.OBJEKTORT", "text", ""},
        {35, "PJ.OBJEKTEVUNR", "text", ""},
        {35, "INDI.KURZ001", "text", ""},
        {35, "INDI.KURZ002", "text", ""},
        {35, "INDI.KURZ003", "text", ""},
        {35, "INDI.KURZ004", "text", ""},
        {35, "INDI.KURZ005", "text", ""},
        {35, "INDI.KURZ006", "text", ""},
        {35, "INDI.KURZ007", "text", ""},
        {35, "INDI.KURZ008", "text", ""},
        {35, "INDI.KURZ009", "text", ""},
        {35, "INDI.KURZ010", "text", ""},
        {35, "INDI.KURZ011", "text", ""},
        {35, "INDI.KURZ012", "text", ""},
        {35, "INDI.LANG001", "text", ""},
        {35, "INDI.LANG002", "combo", ""},
        {35, "INDI.NUM001", "text", ""},
        {35, "INDI.NUM002", "text", ""},
//@@SLOTS@@
};

// Every fixed text of the forms and how often it stands there.
struct OperatorLabelRowE {
    int form;
    const char* caption;
    int count;
};
inline const OperatorLabelRowE kOperatorLabelsE[] = {
        {35, "Netze BW", 1},
        {35, "Ein Unternehmen", 1},
        {35, "der EnBW", 1},
        {35, "Auftrag für Zähler-/Gerätewechsel - Kostenübernahmeerklärung", 1},
        {35, "Die Kontaktdaten Ihrer Region sowie des zuständigen Netzkundenservice", 1},
        {35, "finden Sie auf unserer Internetseite unter:", 1},
        {35, "https://www.netze-bw.de/kontakt", 1},
        {35, "Bitte senden Sie uns Ihren Auftrag am besten über das Kontaktformular", 1},
        {35, "auf unserer Internetseite.", 1},
        {35, "Auftraggeber", 1},
        {35, "Anschlussobjekt/Angaben zum Anlagenstandort", 1},
        {35, "Ort, Straße, Hausnummer", 1},
        {35, "Zähler-/Gerätenummer /(Netze BW Nr. oder MSB-Nr.)", 1},
        {35, "Pauschalpreis für kostenpflichtigen Zähler-/Gerätewechsel auf Kunden- oder Lieferantenwunsch", 1},
        {35, "(Preisstand 01.01.2021)", 1},
        {35, "Wechsel SLP (z.B. Wechsel 1- auf 2-Energierichtung., Wechsel- auf Drehstrom, 3-Punkt auf", 1},
        {35, "Steckbefestigung oder Erneuter Zählereinbau SLP nach vorherigem Ausbau", 1},
        {35, "Wechsel SLP mit Ein- oder Ausbau des TSG (z.B. Zweitarif- auf Eintarifzähler)", 1},
        {35, "Einheitspreis bei direktmessenden SLP und nur bei mehreren Gerätewechseln in einem Gebäude.", 1},
        {35, "Preis gilt für das erste und alle weiteren Geräte innerhalb eines Gebäudes (je Gerätewechsel)", 1},
        {35, "Wechsel/Ausbau des TSG4", 1},
        {35, "Wechsel/Einbau des Modems (z.B. Rückbau von Funk- auf Festnetzmodem)", 1},
        {35, "Niederspannung Wandlertausch, Wechsel von direkt messend auf Wandlermessung,", 1},
        {35, "Versetzung der SLP- oder LGZ-Messung (z.B. in eine neue Kundenstation) oder", 1},
        {35, "Wechsel LGZ (z.B. von 1- auf 2-Energierichtungszählung)", 1},
        {35, "Hinweis: Diese Position ist kein Wechsel des Messverfahrens zwischen RLM- und SLP-Messung;", 1},
        {35, "diesen kann nur der Lieferant beauftragen. Ist am Übergabepunkt eine RLM-Messung eingebaut,", 1},
        {35, "ist für eine Erzeugungsanlage die Fernauslesung zu berücksichtigen. Preise für einen Wechsel", 1},
        {35, "des Messverfahrens auf der Einspeiseseite finden Sie auf unserer Homepage.", 1},
        {35, "Einrichtung der „Steuerimpulsweitergabe“ oder der „Summierung vor Ort“ (zur einmaligen Einrichtung", 1},
        {35, "von 166 € kommt ein Messentgelt von 55 €/Jahr für die Steuerimpulse bzw. 250 €/Jahr", 1},
        {35, "für die Summierung vor Ort hinzu; abgerechnet wird weiter über die Zählerstände)", 1},
        {35, "Erneuter Zählereinbau mME nach vorherigem Ausbau3)", 1},
        {35, "Umstellung von Wechsel- auf Drehstrom ohne Zählerwechsel (nur das Anschließen weiterer Phasen", 1},
        {35, "und Plombierung ist notwendig) oder Einheitspreis bei mehreren Gerätewechseln mME in einem", 1},
        {35, "Gebäude. Preis gilt für die erste und alle weiteren mME", 1},
        {35, "Zählerwechsel von konventionelle SLP (Ferraris oder EDL oder mME auf (hin zu) iMsys", 1},
        {35, "Zählerwechsel von konventionelle SLP (Ferraris oder EDL auf (hin zu) mME", 1},
        {35, "Gerätewechsel wegen", 1},
        {35, "Gesamtsumme (Bitte überweisen Sie den Betrag erst nach Erhalt der Rechnung)", 1},
        {35, "Auf Grundlage der oben gekennzeichneten Positionen beauftragt der Auftraggeber mit dem Setzen des Hakens die Netze BW GmbH,", 1},
        {35, "die Arbeiten zum Pauschalpreis bzw. nach Aufwand auszuführen. Führt ein Installateur Arbeiten oder Erweiterungen im Zählerplatz aus,", 1},
        {35, "werden Zähler und Geräte nur in Zählerplätzen eingebaut oder gewechselt, die den Technischen Anschlussbedingungen entsprechen;", 1},
        {35, "ein eingetragener Elektroinstallateur meldet sie dem Netzbetreiber auf dessen veröffentlichtem Vordruck zur Inbetriebsetzung fertig.", 1},
        {35, "Den Umbau der Kundenanlage stellt der Installateur gesondert in Rechnung.", 1},
        {35, "Der Auftraggeber bestätigt, dass für Maßnahmen, die auch seinen derzeitigen Energielieferanten betreffen, dessen Zustimmung vorliegt.", 1},
        {35, "✓", 1},
};
