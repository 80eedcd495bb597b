// One service of one day as every listing shows it (the day list, the print,
// the clipboard sheet, the tool, the screen reader): its seating, and its
// parties in the list's order, by time within the service, the parties
// without a time after them in booking order.
#pragma once

#include "seating/seating.h"

struct ListedParty {
    int id;
    int slot;     // its table text in the seating's block (booking order)
    int covers;   // as cached; below 1 for a party no list shows
    int status;   // a ReservationStatus
    int minutes;  // time within the service, -1 when none
    int unseated; // 1 when it found no table
};

struct ServiceDay {
    SeatingOutcome seating;
    int count;             // parties in `parties`
    ListedParty* parties;  // null when the day has none, or no memory (count 0 then)
};

// Seats the service on that day and orders its parties. 0, or -1 when the
// seating fails (nothing is then held).
int LoadServiceDay(int serviceId, unsigned day, unsigned month, unsigned year, ServiceDay* out);
void ReleaseServiceDay(ServiceDay* day);
// The tables given to a party as the listings show them ("4,2"), empty for
// none; a pointer into the seating's block, or to an empty text.
const char* PartyTables(const ServiceDay* day, const ListedParty* party);
// The time ("20:30") of a party, empty when none.
void FormatPartyTime(char* buf, int size, const ListedParty* party);
// The service's heading in the current language, as the day list shows it.
void FormatServiceDayHeading(char* buf, int size, const char* name, const ServiceDay* day);
