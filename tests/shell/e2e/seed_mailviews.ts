// Writes pelmora.db for the mail views scenario through the shell's real SQL service:
// one IMAP account on loopback Dovecot and nothing synced yet.
//
// usage (from ui/): npx vite-node ../tests/shell/e2e/seed_mailviews.ts -- BRIDGE CONFIG-DIR IMAPS-PORT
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
    settings: {
      ...empty.settings,
      activeAccountId: "acc-imap",
      welcomeSeen: true,
      tourEnabled: false,
    },
  };
}

saveSeeded("seed_mailviews", seeded);
