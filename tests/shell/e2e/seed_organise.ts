// Writes pelmora.db for the organising scenario through the shell's real SQL service:
// one IMAP account on loopback Dovecot, a box "Facturas" and a rule that files the
// supplier's letters into it.
//
// usage (from ui/): npx vite-node ../tests/shell/e2e/seed_organise.ts -- BRIDGE CONFIG-DIR IMAPS-PORT
import { emptyMailbox } from "../../../ui/model/mailbox";
import type { Mailbox } from "../../../ui/model/types";
import { saveSeeded } from "./seed_save";

const ADDRESS = "pelmora@pelmora.test";

function seeded(imapsPort: number): Mailbox {
  const empty = emptyMailbox();
  const server = {
    host: "127.0.0.1",
    port: imapsPort,
    security: "tls" as const,
    username: "pelmora",
  };
  return {
    ...empty,
    accounts: [
      {
        id: "acc-imap",
        name: "Pruebas",
        email: ADDRESS,
        provider: "imap",
        color: "var(--wax)",
        fromName: "Yo Pruebas",
        servers: { imap: server, smtp: server },
        credentialRef: `account:${ADDRESS}`,
      },
    ],
    boxes: [
      {
        id: "box-1",
        name: "Facturas",
        tone: "ocre",
        labelStyle: "clasica",
        accountId: "",
        at: { x: 0, y: 12 },
        seenAt: "2026-01-01T00:00:00.000Z",
      },
    ],
    rules: [
      {
        id: "rule-facturas",
        name: "Facturas del proveedor",
        enabled: true,
        conditions: [
          { field: "from", op: "contains", value: "@proveedor.test" },
        ],
        actions: [
          { kind: "move", value: "box-1" },
          { kind: "label", value: "lab-invoices" },
        ],
      },
    ],
    settings: {
      ...empty.settings,
      activeAccountId: "acc-imap",
      welcomeSeen: true,
      tourEnabled: false,
    },
  };
}

saveSeeded("seed_organise", seeded);
