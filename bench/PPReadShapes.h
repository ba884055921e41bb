#pragma once
// bench_pptemplate --shapes [bytes...] (and --shape <index> <bytes>, one in this process):
// templates and a page stream shaped to cost more than their bytes.
int PPReadShapes(int argc, char** argv);
// bench_pptemplate --subreports [counts...]: sub-reports made in code, each with its child report, in
// one band (default 2,000 and 20,000): the time each takes must not grow with the count.
int PPSubReportsMadeInCode(int argc, char** argv);
// bench_pptemplate --unnamed [rounds] [page labels] [report labels]: a page of unnamed labels (5,415:
// the fuzz find's) and a report of unnamed labels (2,400), each read against the same labels carrying
// user names, in turn in one process: CPU time, medians of the rounds (default 3).
int PPUnnamedAgainstUserNames(int argc, char** argv);
