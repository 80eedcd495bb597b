// What the desks on one server tell each other: each committed write
// transaction sends one notification of what it wrote (pg_engine.h gives the
// payload's words), and each desk reads the others' into ChangesHeard.
#include "store/pg/pg_engine.h"

#include <libpq-fe.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

HeardChanges ChangesHeard;

// What the open transaction wrote, for its notification.
struct SentChanges {
    int everything;
    int services;
    int tableCategories;
    int idCount;
    int ids[kSentIdsCapacity];
};
static SentChanges changesWritten;

void ForgetChangesHeard(void)
{
    memset(&ChangesHeard, 0, sizeof ChangesHeard);
}

void PgForgetChanges(void)
{
    memset(&changesWritten, 0, sizeof changesWritten);
}

// The payload of what the transaction wrote; "" when it wrote nothing. A
// payload must stay under 8000 bytes: the ids are at most 600 of at most 11
// bytes each, more of them make it "*".
static void FormatChanges(char* payload, int size)
{
    SentChanges& c = changesWritten;
    int n = 0;
    payload[0] = 0;
    if (c.everything) {
        snprintf(payload, (size_t)size, "*");
        return;
    }
    if (c.services)
        n += snprintf(payload + n, (size_t)(size - n), "S");
    if (c.tableCategories)
        n += snprintf(payload + n, (size_t)(size - n), "%sT", n > 0 ? " " : "");
    for (int i = 0; i < c.idCount && n < size; i++)
        n += snprintf(payload + n, (size_t)(size - n), "%s%d", n > 0 ? " " : "", c.ids[i]);
}

enum { kPayloadCapacity = 8000 };

// Sends the notification of what was written; 0 when sent (or nothing to send).
static int SendChangesNow(void)
{
    char payload[kPayloadCapacity];
    FormatChanges(payload, (int)sizeof payload);
    PgForgetChanges();
    if (payload[0] == 0)
        return 0;
    const char* values[1] = {payload};
    PGresult* result = PgRun("SELECT pg_notify('tablora_book',$1)", 1, values);
    int rc = PQresultStatus(result) == PGRES_TUPLES_OK ? 0 : -1;
    PQclear(result);
    return rc;
}

// Whether the transaction's notification names the reservation already.
static int AlreadySent(int id)
{
    for (int i = changesWritten.idCount - 1; i >= 0; i--) {
        if (changesWritten.ids[i] == id)
            return 1;
    }
    return 0;
}

void PgNoteWritten(const char* table, int id)
{
    SentChanges& c = changesWritten;
    if (table == nullptr || id < 0)
        c.everything = 1;
    else if (strcmp(table, "SERVICES") == 0)
        c.services = 1;
    else if (strcmp(table, "RESOURCES") == 0)
        c.tableCategories = 1;
    else if (c.idCount == kSentIdsCapacity)
        c.everything = 1;
    else if (!AlreadySent(id))
        c.ids[c.idCount++] = id;
    // A write outside a transaction has committed already: the others hear
    // of it now.
    if (PgConnectionOpen() && !PgInsideTransaction())
        SendChangesNow();
}

int PgSendChanges(void)
{
    return SendChangesNow();
}

void HearPayload(const char* payload)
{
    HeardChanges& h = ChangesHeard;
    h.heard = 1;
    const char* p = payload != nullptr ? payload : "";
    if (*p == 0)
        h.everything = 1;
    while (*p) {
        const char* end = strchr(p, ' ');
        size_t length = end != nullptr ? (size_t)(end - p) : strlen(p);
        if (length == 1 && *p == 'S') {
            h.services = 1;
        } else if (length == 1 && *p == 'T') {
            h.tableCategories = 1;
        } else if (length > 0 && length <= 10 && strspn(p, "0123456789") == length) {
            long long id = strtoll(p, nullptr, 10);
            if (id > 2147483647LL || h.idCount == kHeardIdsCapacity)
                h.everything = 1;
            else
                h.ids[h.idCount++] = (int)id;
        } else {
            h.everything = 1;
        }
        p += length;
        if (*p == ' ')
            p++;
    }
}
