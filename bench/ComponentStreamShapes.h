#pragma once
// bench_component_stream --shapes [bytes...] (and --shape <index> <bytes>, one in this process):
// component streams shaped to cost the reader more than their bytes.
int ComponentStreamShapes(int argc, char** argv);
