#pragma once

// Each runs one Qt Test class and returns its count of failures.
int RunFileNamesTests(int argc, char** argv);
int RunCfgNumberTextTests(int argc, char** argv);
int RunCfgFileTests(int argc, char** argv);
int RunErrorTextTests(int argc, char** argv);
int RunTForm1Tests(int argc, char** argv);
int RunResultViewTests(int argc, char** argv);
int RunImportDialogTests(int argc, char** argv);
int RunSweepDialogTests(int argc, char** argv);
int RunWindowFlowTests(int argc, char** argv);
