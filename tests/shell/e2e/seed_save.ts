// The shared end of the seed scripts that take BRIDGE CONFIG-DIR IMAPS-PORT: the mailbox made for
// that port is saved into pelmora.db through the shell's real SQL service.
import { emptyMailbox } from "../../../ui/model/mailbox";
import type { Mailbox } from "../../../ui/model/types";
import { SqlDatabase } from "../../../ui/storage/sql";
import { SqliteMailboxStore } from "../../../ui/storage/sqliteMailboxStore";
import { stdioBridgeService } from "../../../ui/storage/testing/stdioBridge";

export function saveSeeded(name: string, seeded: (imapsPort: number) => Mailbox): void {
  async function main() {
    const [bridge, folder, imaps] = process.argv.slice(2).filter((a) => a !== "--");
    if (!bridge || !folder || !imaps) throw new Error(`usage: ${name}.ts BRIDGE CONFIG-DIR IMAPS-PORT`);
    const service = stdioBridgeService(bridge, folder);
    try {
      await new SqliteMailboxStore(new SqlDatabase("sqlite:pelmora.db", service)).save(seeded(Number(imaps)));
      process.stdout.write("seeded\n");
    } finally {
      await service.close();
    }
  }
  main().catch((error) => {
    process.stderr.write(`${name}: ${error instanceof Error ? error.message : String(error)}\n`);
    process.exit(1);
  });
}

export const SEEDED_ADDRESS = "pelmora@pelmora.test";

/** An empty mailbox with one IMAP account on loopback Dovecot, shown and past the welcome and the tour. */
export function loopbackImapMailbox(imapsPort: number): Mailbox {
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
        email: SEEDED_ADDRESS,
        provider: "imap",
        color: "var(--wax)",
        fromName: "Yo Pruebas",
        servers: { imap: server, smtp: server },
        credentialRef: `account:${SEEDED_ADDRESS}`,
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
