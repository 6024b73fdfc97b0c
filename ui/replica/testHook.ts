// The window global end-to-end checks drive a simulated mail source through. A real
// source never gets one.
import type { MailTransport } from './transport';

export interface TestHooks {
  pending(): number;
  retry(): Promise<void>;
  [extra: string]: unknown;
}

interface Simulated {
  deliver(fields?: { subject: string }): Promise<unknown>;
  failNext(kind: string): void;
}

export function installTestHook(transport: MailTransport, hooks: TestHooks, publish: (name: string, value: unknown) => void): boolean {
  if (!transport.simulated) return false;
  const simulated = transport as unknown as Simulated;
  publish('__pelmora', {
    ...hooks,
    transport: transport.kind,
    origin: transport.origin,
    stats: () => transport.stats(),
    deliver: (subject?: string) => simulated.deliver(subject ? { subject } : undefined),
    fail: (kind: string) => simulated.failNext(kind),
  });
  return true;
}
