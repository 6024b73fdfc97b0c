// Events from the shell (and other windows) arrive through one global the
// shell calls; handlers are kept per event name.
import { shellWindow, type DispatchedEvent } from './globals';

export interface ShellEvent<T = unknown> {
  event: string;
  payload: T;
  source: string;
}

type Handler = (event: ShellEvent) => void;

const handlers = new Map<string, Set<Handler>>();
let installed = false;

function dispatch(message: DispatchedEvent): void {
  if (!message || typeof message.event !== 'string') return;
  const set = handlers.get(message.event);
  if (!set) return;
  const event: ShellEvent = { event: message.event, payload: message.payload, source: message.source ?? 'native' };
  for (const handler of [...set]) {
    try {
      handler(event);
    } catch (error) {
      // One failing listener must not keep the event from the others.
      console.error(error);
    }
  }
}

function install(): void {
  const win = shellWindow();
  if (!win || installed) return;
  win.__pelmoraDispatch = dispatch;
  installed = true;
}

export function listen<T = unknown>(event: string, handler: (event: ShellEvent<T>) => void): () => void {
  install();
  let set = handlers.get(event);
  if (!set) handlers.set(event, (set = new Set()));
  const entry = handler as Handler;
  set.add(entry);
  return () => {
    set!.delete(entry);
  };
}
