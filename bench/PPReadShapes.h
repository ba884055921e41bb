#pragma once
// bench_pptemplate --shapes [bytes...] (and --shape <index> <bytes>, one in this process):
// templates and a page stream shaped to cost more than their bytes.
int PPReadShapes(int argc, char** argv);
// bench_pptemplate --subreports [counts...]: sub-reports made in code, each with its child report, in
// one band (default 2,000 and 20,000): the time each takes must not grow with the count.
int PPSubReportsMadeInCode(int argc, char** argv);
// bench_pptemplate --unnamed [rounds] [page bytes] [report bytes]: a page of unnamed labels (65 KB:
// the fuzz find's) and a report of unnamed labels (2,400), each read against the same size of
// labels carrying user names, in turn in one process: CPU time, medians of the rounds (default 3).
int PPUnnamedAgainstUserNames(int argc, char** argv);
