import { useState } from 'react';
import type { RemoteChoice } from './remoteContent';

/** The reader's remote-content choice for the letter shown; it starts afresh for every letter. */
export function useRemoteChoice(messageId: string): [RemoteChoice, (choice: RemoteChoice) => void] {
  const [state, setState] = useState<{ id: string; choice: RemoteChoice }>({ id: messageId, choice: null });
  const choice = state.id === messageId ? state.choice : null;
  return [choice, (next) => setState({ id: messageId, choice: next })];
}
