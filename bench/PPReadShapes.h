#pragma once
// bench_pptemplate --shapes [bytes...] (and --shape <index> <bytes>, one in this process):
// templates and a page stream shaped to cost more than their bytes.
int PPReadShapes(int argc, char** argv);
