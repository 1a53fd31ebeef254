/*
 * Works out a closure's count; the expected amounts, `tasa` and `por_moneda` must be set
 * beforehand.
 */
#include "records/cash_session.h"

#include "util/money.h"

namespace vendara {

void count_closure(CashClosure& c, double contado_usd, double contado_bs) {
    // + 0.0 turns a rounded -0.00 into 0.00, so a count that matches never shows "-0.00".
    c.contado_usd = round_to(contado_usd, 2) + 0.0;
    c.contado_bs = c.por_moneda ? round_to(contado_bs, 2) + 0.0 : 0.0;
    if (c.por_moneda) {
        c.diferencia_usd = round_to(c.contado_usd - c.esperado_usd, 2) + 0.0;
        c.diferencia_bs = round_to(c.contado_bs - c.esperado_bs, 2) + 0.0;
        // Short 5.00 dollars and over 40.00 bolívares at a rate of 40 gives -5 + 1 = -4.00. With
        // no known rate, only the dollars count here.
        c.diferencia = round_to(c.diferencia_usd + (c.tasa > 0 ? c.diferencia_bs / c.tasa : 0.0), 2) + 0.0;
        c.contado = round_to(c.esperado + c.diferencia, 2) + 0.0;
    } else {
        c.contado = c.contado_usd;
        c.diferencia = round_to(c.contado - c.esperado, 2) + 0.0;
        c.diferencia_usd = c.diferencia;
        c.diferencia_bs = 0.0;
    }
}

}  // namespace vendara
