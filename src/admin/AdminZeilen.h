// The usage-time rows (Kzt590Nza) as welfrast-admin lists and numbers them:
// one query, in one order, under one filter. The report prints the work rows
// numbered from 1 in this order, and explain --row N takes the N-th of the
// same list, so the two always agree on a row's number.
#pragma once

#include <cstdint>
#include <vector>

// Only the rows of one workplace and/or one person; null for all.
struct AdminZeilenFilter {
  const char* apl = nullptr;
  const char* pnr = nullptr;
};

// Checks the filter's keys against the columns they select by: one usage
// error of subcommand cmd (exit code 2) for a key that is too long, else 0.
int AdminZeilen_FilterPruefen(const char* cmd, const AdminZeilenFilter& f);

// One usage-time row as the tool reads it.
struct AdminZeile {
  char Apl[64], Apk[64], App[64], Pnr[64], Dtm[32], Edt[32], Bmk[16], Emk[16], Erf[64];  // Dtm, Edt: yyyymmddHHMMSS
  int32_t End, Pzm;
  double Nza, BzA, Pza, Nzu, Uza, Bzu, Pzu, Abz, Ubz, Uzr, Rf1;
  int32_t Fehler;  // the row fault of a row that cannot be read without loss (with what could be read), else 0
};

// The rows of kind sa (1 work rows, 2 interruption rows) under the filter,
// ordered by workplace, order, position, person and begin. A row that cannot
// be read without loss is listed with its fault. Uses the cursor slot of the
// batch's usage-time cursor: the tool runs no batch statement meanwhile.
int AdminZeilen_Lesen(int16_t sa, const AdminZeilenFilter& f, std::vector<AdminZeile>* out);

// The work row numbered n (from 1) of that list: 1403 when there are fewer,
// the row's fault when it cannot be read without loss.
int AdminZeilen_Nummer(long n, const AdminZeilenFilter& f, AdminZeile* zeile);
