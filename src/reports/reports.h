#pragma once
// The named reports of the print service. Each draws the caller session's records as they
// stand (pending edits included, rows marked deleted left out) and moves none of them.

namespace talvika {
// Registers every report with the print service; called once at start-up.
void registerReports();
// "INDIVIDUAL_<n>" for every catalogue form whose layout exists, "DATENBLATT_<n>" for every
// data-sheet layout and "ANMELDUNG_2007" for the older sheet's.
void registerLayoutReports();
} // namespace talvika
