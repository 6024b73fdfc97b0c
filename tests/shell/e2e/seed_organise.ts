// Writes pelmora.db for the organising scenario through the shell's real SQL service:
// one IMAP account on loopback Dovecot, a box "Facturas" and a rule that files the
// supplier's letters into it.
//
// usage (from ui/): npx vite-node ../tests/shell/e2e/seed_organise.ts -- BRIDGE CONFIG-DIR IMAPS-PORT
import type { Mailbox } from "../../../ui/model/types";
import { loopbackImapMailbox, saveSeeded } from "./seed_save";

function seeded(imapsPort: number): Mailbox {
  return {
    ...loopbackImapMailbox(imapsPort),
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
  };
}

saveSeeded("seed_organise", seeded);
