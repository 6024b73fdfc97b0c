// Arrivals held back while the user presents or plays full screen.
import type { Message } from '../model/types';

export interface QueuedArrival {
  id: string;
  sender: string;
  subject: string;
  at: number;
}

export const QUIET_KEEP_MS = 21_600_000;
export const QUIET_LIMIT = 20;

export const senderText = (m: Pick<Message, 'from'>) => m.from.name.trim() || m.from.email;

export class QuietQueue {
  private held: QueuedArrival[] = [];
  private listeners = new Set<() => void>();

  add(message: Message, now = Date.now()): boolean {
    if (this.held.some((entry) => entry.id === message.id)) return false;
    this.held.push({ id: message.id, sender: senderText(message), subject: message.subject.trim(), at: now });
    this.prune(now);
    this.held = this.held.slice(-QUIET_LIMIT);
    this.listeners.forEach((listener) => listener());
    return true;
  }

  /** Called after each arrival it holds; answers the way to stop. */
  onHeld(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  prune(now = Date.now()): void {
    this.held = this.held.filter((entry) => now - entry.at < QUIET_KEEP_MS);
  }

  peek(now = Date.now()): QueuedArrival[] {
    this.prune(now);
    return [...this.held];
  }

  take(now = Date.now()): QueuedArrival[] {
    const all = this.peek(now);
    this.held = [];
    return all;
  }

  get size(): number {
    return this.held.length;
  }

  clear(): void {
    this.held = [];
  }
}

export const quietQueue = new QuietQueue();
