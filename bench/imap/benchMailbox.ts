// The mailbox a sync is merged into by the merge and save benches: two thirds from the synced
// account (its archive, and INBOX's first message, which the sync's cursor stands on), a third
// from another account. With `parts`, a fifth carry a label and every 5th an attachment (the
// merge bench's mailbox has neither, so its figures stay comparable with earlier runs).
import { emptyMailbox, normalizeMailbox } from "../../ui/model/mailbox";
import { account, message, person } from "../../ui/model/testkit";
import type { Mailbox, Message } from "../../ui/model/types";
import { rng, sentence } from "./generatedAnswer";

export const syncedAccount = account("acc-imap");

export function benchMailbox(
  count: number,
  inboxValidity: number,
  { parts = false } = {},
): Mailbox {
  const r = rng(count);
  const messages: Message[] = [];
  for (let i = 0; i < count; i++) {
    const acc = i % 3 !== 0 ? syncedAccount.id : "acc-other";
    const remote =
      i === 1
        ? { folder: "INBOX", uid: 1, uidValidity: inboxValidity }
        : { folder: "Archivo", uid: i + 1, uidValidity: 7 };
    messages.push(
      message(
        `imap:${acc}:${remote.folder}:${remote.uidValidity}:${remote.uid}`,
        {
          accountId: acc,
          threadId: `th-${acc}-${i % 2000}`,
          subject: `${sentence(r, 4)} ${i}`,
          from: person(`sender${i % 400}@example.test`, `Sender ${i % 400}`),
          preview: sentence(r, 12),
          body: [sentence(r, 40), sentence(r, 30)],
          date: new Date(Date.UTC(2025, 0, 1) + i * 60_000).toISOString(),
          unread: r() < 0.3,
          labels: parts && r() < 0.2 ? ["lab-clients"] : [],
          attachments:
            parts && i % 5 === 0
              ? [
                  {
                    id: `att-${i}`,
                    name: `doc${i % 20}.pdf`,
                    mime: "application/pdf",
                    size: 1000 + i,
                    kind: "pdf",
                  },
                ]
              : [],
          folder: i === 1 ? "inbox" : "archive",
          remote,
          remoteMessageId:
            i === 1 ? "bench1@pelmora.test" : `m${i}@example.test`,
        },
      ),
    );
  }
  return normalizeMailbox(
    {
      ...emptyMailbox(),
      accounts: [syncedAccount, account("acc-other")],
      messages,
    },
    new Date("2026-01-01T00:00:00.000Z"),
  );
}
