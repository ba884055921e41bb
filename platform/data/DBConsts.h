#pragma once
// The texts the data access library shows, each written once. Format patterns
// take their arguments through Format (platform/rtl/SysUtils.h).

inline constexpr char SFieldNotFound[] = "Campo '%s' não encontrado";
inline constexpr char SParamNotFound[] = "Parâmetro '%s' não encontrado";
inline constexpr char SFieldAccessError[] = "Não é possível acessar o campo '%s' como tipo %s";
inline constexpr char SNotBlobField[] = "Campo '%s' não é um campo BLOB";
inline constexpr char SUnknownFieldType[] = "Tipo de campo desconhecido";
inline constexpr char SValueTooLarge[] = "Valor grande demais para um campo";
inline constexpr char SDataSetClosed[] = "Não é possível executar esta operação em um conjunto de dados fechado";
inline constexpr char SDataSetOpen[] = "Não é possível executar esta operação em um conjunto de dados aberto";
inline constexpr char SRecordsMismatch[] = "Os registros não correspondem às definições de campo";
inline constexpr char SRecordNotFound[] = "Registro não encontrado";
inline constexpr char SRecordValueCount[] = "O registro tem %d valores para %d campos";
inline constexpr char SDataSetNoFields[] = "O conjunto de dados não tem campos";
inline constexpr char SDataSetReadOnly[] = "Não é possível modificar um conjunto de dados somente leitura";
inline constexpr char SNotEditing[] = "O conjunto de dados não está em modo de edição ou inserção";
inline constexpr char SFieldReadOnly[] = "O campo '%s' não pode ser modificado";
inline constexpr char SFieldValueInvalid[] = "O valor '%s' não é válido para o campo '%s' (%s)";
inline constexpr char SSpoolWriteError[] = "Não foi possível guardar os registros lidos na pasta temporária '%s': %s";
inline constexpr char SSpoolReadError[] = "Não foi possível ler os registros guardados na pasta temporária: %s";
inline constexpr char SSpoolDamaged[] = "registro danificado";
// A boolean field's or parameter's value as text.
inline constexpr char STextTrue[] = "True";
inline constexpr char STextFalse[] = "False";

// SQLite
inline constexpr char SSQLiteError[] = "%s: %s";  // what was being done: SQLite's message
inline constexpr char SOutOfMemory[] = "sem memória";
inline constexpr char SDatabaseNameMissing[] = "Nome do banco de dados não informado";
inline constexpr char SDatabaseOpenError[] = "Não foi possível abrir o banco de dados '%s': %s";
inline constexpr char SEmptySQL[] = "O texto SQL está vazio";
inline constexpr char SNoResultSet[] = "O comando SQL não retorna um conjunto de registros";
inline constexpr char STableNameMissing[] = "Nome da tabela não informado";
inline constexpr char SUnnamedParam[] = "Parâmetro sem nome no SQL: use :Nome";
inline constexpr char SSQLErrorInSQL[] = "Erro no SQL";
// What was being done, the file, the seconds waited.
inline constexpr char SDatabaseLocked[] =
    "%s: o banco de dados '%s' continuou bloqueado por outra conexão durante os %d s de espera; tente de novo quando ela o "
    "liberar";
// What was being done, the file, the seconds waited: the lock is this program's own.
inline constexpr char SDatabaseLockedByOwnReport[] =
    "%s: o banco de dados '%s' continuou bloqueado durante os %d s de espera por um relatório que este programa "
    "gera em outra linha de execução (uma impressão em segundo plano) e que o está lendo; tente de novo quando a "
    "leitura terminar (no modo WAL a gravação não espera pela leitura)";
// What was being done, the file.
inline constexpr char SDatabaseBusy[] =
    "%s: o banco de dados '%s' está em uso por outra conexão; tente de novo quando ela o liberar";
// What was being done, the file.
inline constexpr char SDatabaseChangedMeanwhile[] =
    "%s: o banco de dados '%s' foi alterado por outra conexão depois que esta leitura começou";
inline constexpr char SSQLErrorReading[] = "Erro ao ler registros";
inline constexpr char SDataSetBusy[] = "O conjunto de dados ainda está lendo seus registros";
inline constexpr char SSQLErrorInParam[] = "Erro no parâmetro '%s'";
inline constexpr char SSQLErrorExecuting[] = "Erro ao executar o SQL";
inline constexpr char SNotOneTable[] =
    "Os registros não podem ser modificados: a consulta não lê as linhas de uma única tabela";
inline constexpr char SNoRowId[] = "Os registros não podem ser modificados: a consulta não traz o rowid da tabela";
// What was being done, the record's key, the data set.
inline constexpr char SRecordGone[] = "%s: o registro %s do conjunto de dados '%s' não existe mais no banco de dados";
// What was being done, the record's key, the data set, the field.
inline constexpr char SRecordChanged[] =
    "%s: o registro %s do conjunto de dados '%s' foi alterado por outra gravação depois de lido (campo '%s'); leia-o "
    "de novo antes de alterá-lo";
inline constexpr char SSQLErrorPosting[] = "Erro ao gravar o registro";
inline constexpr char SSQLErrorTransaction[] = "Erro ao iniciar a transação";
inline constexpr char SSQLErrorCommitting[] = "Erro ao confirmar a transação";
// The file.
inline constexpr char SInTransaction[] = "Já há uma transação aberta no banco de dados '%s'";
// The data set's name.
inline constexpr char SRecordBeingChanged[] =
    "O conjunto de dados '%s' tem um registro em edição: grave-o (Post) ou cancele-o (Cancel) antes de imprimir o "
    "relatório";
// What was being done, the file.
inline constexpr char SReportReadingFile[] =
    "%s: um relatório está lendo o banco de dados '%s' neste instante; tente de novo quando a leitura terminar (no modo "
    "WAL a gravação não espera pela leitura)";
// What was being done, the file.
inline constexpr char SFileBeingRead[] =
    "%s: uma consulta desta aplicação está lendo o banco de dados '%s' neste instante; tente de novo quando a leitura "
    "terminar (no modo WAL a gravação não espera pela leitura)";
// The temporary folder, the file, the reason.
inline constexpr char SMomentKeepError[] =
    "Não foi possível guardar na pasta temporária '%s' as páginas do banco de dados '%s' que o relatório ainda lê, "
    "antes que a aplicação gravasse nelas: %s";
// The data set, why.
inline constexpr char SMomentLost[] =
    "O conjunto de dados '%s' não pode mais ser lido como no início da execução do relatório: %s";
// The file.
inline constexpr char SMomentFileWritten[] =
    "outra conexão gravou no banco de dados '%s' depois que o relatório começou a lê-lo";
// The data set.
inline constexpr char SReadingStopped[] =
    "A leitura do conjunto de dados '%s' parou com o relatório que a fazia: leia-o de novo (feche e abra) para ver "
    "os demais registros";
