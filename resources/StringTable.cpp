/*
 * Gathers the status texts and dialog templates into one module record, which a static object
 * links into the resource chain.
 */
#include "resources/StringTable.h"

#include "resources/DialogTemplates.h"

namespace {

constexpr ResourceString kStrings[] = {
    {800, "Success"},
    {801, "Communications error"},
    {802, "Error retreiving data"},
    {803, "Invalid timing words"},
    {804, "Function contains no data"},
    {805, "Waiting"},
    {806, "User Abort"},
    {807, "Error computing function"},
    {808, "IR Code Error"},
    {809, "<Unknown>"},
    {810, "Function does not contain valid data"},
    {811, "Invalid data words"},
};

// Holds addresses only, so the templates' own initialisation order does not matter.
const DialogTemplate* const kDialogs[] = {&g_dlgSignalTransmission, &g_dlgSignalDebugger};

// Joins the chain when the module is loaded and leaves it when unloaded.
struct CModuleRegistration {
    CModuleRegistration() { JoinResourceChain(&g_irlearnerResources); }
    ~CModuleRegistration() { LeaveResourceChain(&g_irlearnerResources); }
};

} // namespace

// Counts come from the array sizes, here 12 strings and 2 dialogs, so added rows are included.
const ResourceModule g_irlearnerResources = {"irlearner", kStrings,
                                             static_cast<int>(sizeof kStrings / sizeof kStrings[0]), kDialogs,
                                             static_cast<int>(sizeof kDialogs / sizeof kDialogs[0])};

// Keep this below the record: statics in one file are built top down and destroyed in reverse, so
// the record outlives its membership.
static CModuleRegistration g_registration;
