#pragma once

// The body of every check, by group, as the check table lists them. Each
// group's file defines its own.

#include "CheckCatalogue.h"

namespace module_host::validate
{
namespace library_checks
{
AfterCheck loads(GroupRun& run, Check& check);
AfterCheck exportsEntry(GroupRun& run, Check& check);
AfterCheck exportsOnlyEntry(GroupRun& run, Check& check);
AfterCheck entryAnswers(GroupRun& run, Check& check);
AfterCheck sameFactory(GroupRun& run, Check& check);
AfterCheck factoryIdentity(GroupRun& run, Check& check);
} // namespace library_checks

namespace factory_checks
{
// When the check applies: no factory to check, a class named.
bool unreachable(GroupRun& run);
bool classNamed(GroupRun& run);

AfterCheck reachable(GroupRun& run, Check& check);
AfterCheck interfaces(GroupRun& run, Check& check);
AfterCheck nearMisses(GroupRun& run, Check& check);
AfterCheck otherInterfaces(GroupRun& run, Check& check);
AfterCheck counts(GroupRun& run, Check& check);
AfterCheck version(GroupRun& run, Check& check);
AfterCheck sdkText(GroupRun& run, Check& check);
AfterCheck unknownClasses(GroupRun& run, Check& check);
AfterCheck creates(GroupRun& run, Check& check);
AfterCheck registrations(GroupRun& run, Check& check);
} // namespace factory_checks

namespace object_checks
{
// When the check applies: no object could be made.
bool notCreated(GroupRun& run);

AfterCheck created(GroupRun& run, Check& check);
AfterCheck newCount(GroupRun& run, Check& check);
AfterCheck identity(GroupRun& run, Check& check);
AfterCheck refusals(GroupRun& run, Check& check);
AfterCheck oneGeneration(GroupRun& run, Check& check);
AfterCheck reserved(GroupRun& run, Check& check);
AfterCheck lastRelease(GroupRun& run, Check& check);
AfterCheck manyObjects(GroupRun& run, Check& check);
AfterCheck hostCalls(GroupRun& run, Check& check);
} // namespace object_checks

namespace host_checks
{
// When the check applies: at level 2 and above.
bool strictHostChecked(GroupRun& run);

AfterCheck noHostInterface(GroupRun& run, Check& check);
AfterCheck okButNothing(GroupRun& run, Check& check);
AfterCheck unsupportedButGiven(GroupRun& run, Check& check);
AfterCheck nullHost(GroupRun& run, Check& check);
AfterCheck secondHost(GroupRun& run, Check& check);
AfterCheck sameHostTwice(GroupRun& run, Check& check);
} // namespace host_checks

namespace pin_checks
{
// When the check applies: no object could be driven.
bool notDriven(GroupRun& run);

AfterCheck driven(GroupRun& run, Check& check);
AfterCheck indices(GroupRun& run, Check& check);
AfterCheck everyKind(GroupRun& run, Check& check);
AfterCheck readsPast(GroupRun& run, Check& check);
AfterCheck unaligned(GroupRun& run, Check& check);
AfterCheck negativeCounts(GroupRun& run, Check& check);
AfterCheck randomTraffic(GroupRun& run, Check& check);
AfterCheck sendsWhatItTakes(GroupRun& run, Check& check);
// When the check applies: the module describes its classes.
bool describesItself(GroupRun& run);
AfterCheck asDescribed(GroupRun& run, Check& check);
AfterCheck released(GroupRun& run, Check& check);
} // namespace pin_checks

namespace dialog_checks
{
AfterCheck asks(GroupRun& run, Check& check);
AfterCheck onlyOnAChange(GroupRun& run, Check& check);
AfterCheck confirmedInside(GroupRun& run, Check& check);
AfterCheck cancelledInside(GroupRun& run, Check& check);
AfterCheck confirmedLater(GroupRun& run, Check& check);
AfterCheck cancelledLater(GroupRun& run, Check& check);
AfterCheck secondDialog(GroupRun& run, Check& check);
AfterCheck destroyedOpen(GroupRun& run, Check& check);
AfterCheck destroyedTwo(GroupRun& run, Check& check);
} // namespace dialog_checks

namespace drawing_checks
{
// When the check applies: a composited object; one that also draws; a
// windowed object where windows can be opened; one whose window is open.
bool isComposited(GroupRun& run);
bool drawsItself(GroupRun& run);
bool isWindowed(GroupRun& run);
bool hasWindow(GroupRun& run);

AfterCheck composited(GroupRun& run, Check& check);
AfterCheck size(GroupRun& run, Check& check);
AfterCheck bounds(GroupRun& run, Check& check);
AfterCheck draws(GroupRun& run, Check& check);
AfterCheck withinBounds(GroupRun& run, Check& check);
AfterCheck capture(GroupRun& run, Check& check);
AfterCheck windowed(GroupRun& run, Check& check);
AfterCheck windowSize(GroupRun& run, Check& check);
AfterCheck windowOpens(GroupRun& run, Check& check);
AfterCheck windowMessages(GroupRun& run, Check& check);
AfterCheck windowCloses(GroupRun& run, Check& check);
AfterCheck twoWindows(GroupRun& run, Check& check);
AfterCheck released(GroupRun& run, Check& check);
} // namespace drawing_checks

namespace unload_checks
{
AfterCheck releasedObjects(GroupRun& run, Check& check);
AfterCheck unloads(GroupRun& run, Check& check);
AfterCheck loadsAgain(GroupRun& run, Check& check);
} // namespace unload_checks
} // namespace module_host::validate
