#!/usr/bin/env node
// The page's file readers on hostile sizes, each at N and at 4N: a linear reader takes about
// four times as long at 4N. Runs the page's own modules (bundled with esbuild) in Node.
//   node bench/readers/run.mjs          (BENCH_RUNS=5 by default; medians)
import { createRequire } from "node:module";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { setFlagsFromString } from "node:v8";
import { runInNewContext } from "node:vm";
import { median, ui } from "../page-bench.mjs";

const require = createRequire(resolve(ui, "package.json"));
const esbuild = require("esbuild");
const RUNS = Number(process.env.BENCH_RUNS ?? 5);

// Each run starts from a collected heap, so the garbage of the inputs and of the run before is
// not charged to it; and it is timed in the main thread's CPU time, as wall time on a shared
// machine mostly counts waiting for a core (the collector's own threads sweep after gc()).
setFlagsFromString("--expose-gc");
const collect = runInNewContext("gc");
const schedstat = `/proc/self/task/${process.pid}/schedstat`;
const cpuMs = () => Number(readFileSync(schedstat, "utf8").split(" ")[0]) / 1e6;

const entry = `
export { readVcards } from '${ui}/contacts/files/vcardRead';
export { readLdif } from '${ui}/contacts/files/ldif';
export { mergeRulesFile, buildRulesFile } from '${ui}/rules/file';
export { mailboxWith } from '${ui}/model/testkit';
export { parseInvitation } from '${ui}/calendar/ical/readInvite';
`;
const dir = mkdtempSync(join(tmpdir(), "readers-bench-"));
const out = join(dir, "readers.mjs");
await esbuild.build({
  stdin: { contents: entry, resolveDir: ui, loader: "ts" },
  bundle: true,
  format: "esm",
  platform: "node",
  outfile: out,
  logLevel: "error",
});
const m = await import(pathToFileURL(out).href);
rmSync(dir, { recursive: true, force: true });

const fold = (line, lead = " ") => line.match(/.{1,74}/g).join(`\r\n${lead}`);
const card = (body) =>
  `BEGIN:VCARD\r\nVERSION:3.0\r\nEMAIL:p@q.test\r\n${body}\r\nEND:VCARD\r\n`;
const rule = (i, name) => ({
  id: `x-${i}`,
  name,
  enabled: true,
  conditions: [{ field: "subject", op: "contains", value: `${i}` }],
  actions: [{ kind: "star" }],
});

const cases = {
  "vCard photo folded (KB)": {
    n: 190,
    make: (kb) =>
      card(fold(`PHOTO;ENCODING=b;TYPE=JPEG:${"QUJD".repeat(kb * 256)}`)),
    run: (t) => m.readVcards(t),
  },
  "vCard quoted-printable soft breaks (lines)": {
    n: 40_000,
    make: (k) =>
      card(
        `NOTE;ENCODING=QUOTED-PRINTABLE;CHARSET=UTF-8:${"caf=C3=A9 con leche =\r\n".repeat(k)}fin`,
      ),
    run: (t) => m.readVcards(t),
  },
  "LDIF one attribute repeated (values)": {
    n: 80_000,
    make: (k) =>
      `dn: cn=a\nmail: a@b.test\n${Array.from({ length: k }, (_, i) => `category: c${i}`).join("\n")}\n`,
    run: (t) => m.readLdif(t),
  },
  "rules file merged (rules)": {
    n: 8_000,
    make: (k) => {
      const here = m.mailboxWith([], {
        rules: Array.from({ length: k }, (_, i) => rule(i, `Regla ${i}`)),
      });
      const file = {
        ...m.buildRulesFile(here),
        rules: Array.from({ length: k }, (_, i) =>
          rule(i, i % 2 ? `Regla ${i}` : `Nueva ${i}`),
        ),
      };
      return { here, file };
    },
    run: ({ here, file }) => m.mergeRulesFile(here, file),
  },
};

const time = (c, input) => {
  collect();
  const t0 = cpuMs();
  c.run(input);
  return cpuMs() - t0;
};

console.log(
  `runs: ${RUNS} (medians of the main thread's CPU time, after one warm-up at each size)`,
);
for (const [name, c] of Object.entries(cases)) {
  const small = c.make(c.n);
  const large = c.make(4 * c.n);
  time(c, small);
  time(c, large);
  const a = median(Array.from({ length: RUNS }, () => time(c, small)));
  const b = median(Array.from({ length: RUNS }, () => time(c, large)));
  console.log(
    `${name.padEnd(44)} N=${String(c.n).padStart(6)} ${a.toFixed(1).padStart(8)} ms   4N ${b.toFixed(1).padStart(8)} ms   ratio ${(b / a).toFixed(2)}`,
  );
}

// Invitations whose own zone repeats far too often: the whole read, one text a run (each run a new text).
const invitation = (rrule, dtstart, run) =>
  [
    "BEGIN:VCALENDAR",
    "BEGIN:VTIMEZONE",
    "TZID:Hostile",
    "BEGIN:STANDARD",
    `DTSTART:${dtstart}`,
    "TZOFFSETFROM:+0000",
    "TZOFFSETTO:+0100",
    `RRULE:${rrule}`,
    "END:STANDARD",
    "END:VTIMEZONE",
    "BEGIN:VEVENT",
    `UID:bench-${run}`,
    "DTSTART;TZID=Hostile:20260120T100000",
    "END:VEVENT",
    "END:VCALENDAR",
  ].join("\r\n");
for (const [name, rrule, dtstart] of [
  ["zone every minute from 1601", "FREQ=MINUTELY", "16010101T000000"],
  ["zone every hour from 1826", "FREQ=HOURLY", "18260101T000000"],
  [
    "zone yearly on every day from 1601",
    "FREQ=YEARLY;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYDAY=MO,TU,WE,TH,FR,SA,SU",
    "16010101T000000",
  ],
]) {
  let run = 0;
  const ms = median(
    Array.from({ length: RUNS }, () => {
      const text = invitation(rrule, dtstart, run++);
      collect();
      const t0 = cpuMs();
      m.parseInvitation(text);
      return cpuMs() - t0;
    }),
  );
  console.log(
    `${("invitation, " + name).padEnd(44)} ${ms.toFixed(1).padStart(8)} ms`,
  );
}
