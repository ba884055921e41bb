#pragma once
// The texts of the pp library's own errors, each written once (English, as programmer errors
// read: the class and operation come first through ppErrorText). Texts users see are language
// strings. Patterns take their arguments through Format (platform/rtl/SysUtils.h).
#include <cstdint>

// Descriptors and parameter lists
inline constexpr char SppParamTypeMismatch[] = "Parameter %s cannot be bound to a variable of this type.";
inline constexpr char SppParamNamesMismatch[] = "The parameter names of %s do not match its signature.";

// Relative trees
inline constexpr char SppParentCycle[] = "A relative cannot become a child of itself or of its own descendant.";

// Language module files (why a file is refused; the program's own texts answer instead)
inline constexpr char SppLanguageModuleHeader[] = "Not a language module: wrong signature or version.";
inline constexpr char SppLanguageModuleCount[] = "Language module count larger than the file.";
inline constexpr char SppLanguageModuleText[] = "Language module text is not valid UTF-8.";
inline constexpr char SppLanguageModuleName[] = "Language module picture name is not ASCII.";
inline constexpr char SppLanguageModuleRepeated[] = "Language module entry repeated.";
inline constexpr char SppLanguageModuleTrailing[] = "Bytes after the end of the language module.";
inline constexpr char SppLanguageModuleTooLong[] = "Language module entry too long for the format.";

// Printers
inline constexpr char SppScreenPrinting[] = "Screen printer does not support printing.";
inline constexpr char SppPrinterUnavailable[] = "The printer cannot be opened.";

// Page-state cache
inline constexpr char SppCacheBufferSize[] = "The buffer does not hold exactly one cache record.";

// Data pipelines
inline constexpr char SppInvalidBookmark[] = "Not a bookmark of this pipeline's open data.";
// Told the user (%s: the pipeline): a record it was to stand on (its range's start or end at the
// current record, an entry of its record list) is gone or moved since it was marked.
inline constexpr char SppMarkedRecordGone[] =
    "Um registro marcado no pipeline %s não está mais nos dados: eles mudaram depois que ele foi marcado.";
// Told the user: a linked detail whose records are not in the order of its links (the pipeline,
// its master, the record's number and link values, those of the record before it, the order asked).
inline constexpr char SppLinkOrder[] =
    "Os registros da fonte de dados %s não estão na ordem do seu vínculo com %s: o registro %s (%s) vem depois "
    "de um com %s. Eles precisam vir na ordem dos campos do vínculo (ORDER BY %s).";
// Said after it when the select's collation is what puts the records out of the link's order (%s:
// the field).
inline constexpr char SppLinkOrderNoCase[] =
    " O vínculo não distingue maiúsculas de minúsculas, e o SELECT as ordena como diferentes: ordene com "
    "ORDER BY %s COLLATE NOCASE, ou marque o vínculo como sensível a maiúsculas (IsCaseSensitive).";
inline constexpr char SppLinkOrderCase[] =
    " O vínculo distingue maiúsculas de minúsculas, e o SELECT as ordena como iguais: ordene %s sem COLLATE NOCASE, "
    "ou desmarque IsCaseSensitive no vínculo.";
// ... when the detail's texts are compared as numbers (%s: the detail's field, the master's).
inline constexpr char SppLinkOrderNumbers[] =
    " O campo %s é comparado como número, porque %s do mestre é numérico: ordene pelo seu valor numérico, ou "
    "use campos do mesmo tipo nos dois lados.";
// A link whose two columns declare collations that compare texts otherwise (the detail, its master,
// each side's field and collation): SQL's join would pair by the one written first.
inline constexpr char SppLinkCollations[] =
    "O vínculo de %s com %s compara %s (COLLATE %s) com %s (COLLATE %s): o SQL compara esses textos pela colação "
    "do campo escrito primeiro na junção, e as duas não os comparam do mesmo modo. Declare a mesma colação nos "
    "dois campos.";
// ... whose column declares a collation the link cannot follow (the detail, its master, the field, the
// collation).
inline constexpr char SppLinkCollationUnknown[] =
    "O vínculo de %s com %s compara o campo %s pela colação %s, que ele não sabe reproduzir: use BINARY, NOCASE "
    "ou RTRIM nesse campo.";
// A link whose field the data does not have (the detail, its master, the field, the pipeline that
// lacks it).
inline constexpr char SppLinkFieldMissing[] =
    "O vínculo de %s com %s usa o campo %s, que a fonte de dados %s não tem.";
// A record the data could not read (its number, the pipeline with its select, the reason).
inline constexpr char SppRecordUnread[] = "Não foi possível ler o registro %s de %s: %s";
// A data-aware component whose field its pipeline does not have (the component, the field, the
// pipeline).
inline constexpr char SppComponentFieldMissing[] = "O componente %s lê o campo %s, que a fonte de dados %s não tem.";
inline constexpr char SppGroupFieldMissing[] = "O grupo %s quebra pelo campo %s, que a fonte de dados %s não tem.";
// A record named for the user: its key or its number in the data, the pipeline.
inline constexpr char SppRecordPlace[] = "registro %s de %s";
// A run without pages to a file (%s: the file's name).
inline constexpr char SppNoPagesFileRemoved[] =
    "Nenhuma página foi gerada: o arquivo %s, de uma impressão anterior, foi removido.";
inline constexpr char SppDataTypeNotSupported[] = "DataType not supported by ";
inline constexpr char SppNoField[] = "No field named %s.";
inline constexpr char SppNoDataSet[] = "No data set.";

// Report parameters
inline constexpr char SppParameterTypeNotSupported[] = "%s data type is not supported";
inline constexpr char SppParameterExists[] = "a Parameter named, %s, already exists.";
inline constexpr char SppParameterMissing[] = "No parameter named, %s, exists";

// Pages
inline constexpr char SppSecondOutlineCommand[] = "Cannot add more than one draw outline command per page.";
inline constexpr char SppPageChildNotDrawCommand[] = "A page holds draw commands and its outline only, not a ";

// Producers (a device type or preview form that no started library registered is told in the
// program's language: language strings 1074 and 1075)
inline constexpr char SppNoFormClass[] = "No form class is registered for the dialog kind %s.";
inline constexpr char SppFormNotOfKind[] = "The form class %s registered for the dialog kind %s does not serve it.";
inline constexpr char SppFileDeviceExists[] = "The file device has already been created.";
inline constexpr char SppBackgroundScreen[] = "Cannot print to the screen in the background.";
inline constexpr char SppBackgroundUnavailable[] = "No background print manager is installed.";
// Shown before a report stored before 4.0 is printed for the first time.
inline constexpr char SppConvertBeforePrinting[] = "This report will be converted to 4.0 format before printing.";

// Report templates
inline constexpr char SppTemplateClassRefused[] = "A report template cannot hold a %s.";
inline constexpr char SppTemplateReportRefused[] =
    "A report template holds a %s only as its report or as the one report of a sub-report.";
inline constexpr char SppTemplateTooManyReports[] = "A report template of %d bytes cannot hold %d reports.";
// The fewest bytes of a template each report beyond its first takes (those written take hundreds).
inline constexpr int64_t ppTemplateBytesPerReport = 256;

// Text search settings
inline constexpr char SppCannotRegisterComponents[] = "Unable to register component classes.";
inline constexpr char SppCannotUnregisterComponents[] = "Unable to unregister component classes.";
inline constexpr char SppNotOnPalette[] = "the class has no place on the palette.";
inline constexpr char SppParentReportCycle[] = "A report cannot be its own parent report.";
inline constexpr char SppSearchWalkieTalkieFreed[] = "Don't free the embedded walkie talkie!";

// The outline
inline constexpr char SppOutlineReportIsNil[] = "Report is nil.";
inline constexpr char SppOutlineNoParticipant[] =
    "The outline participant does not support the IppOutlineParticipant interface.";
inline constexpr char SppOutlineNotACreator[] = "The participant's node creator class does not make node creators.";
inline constexpr char SppOutlineIsNil[] = "Outline is nil";
inline constexpr char SppNodeCreatorComponentIsNil[] = "NodeCreatorComponent is nil";
// The one node of a report whose pages come and go with drill-down.
inline constexpr char SppNoOutlineDrillDown[] = "NoOutline: DrillDown not supported";
// The pipeline and what it reads.
inline constexpr char SppDataSetClosedUnderRun[] =
    "O conjunto de dados do pipeline %s foi fechado durante a execução do relatório, que ainda o lê: abra-o de "
    "novo no mesmo evento (uma consulta com parâmetros) ou feche-o só depois do relatório";
