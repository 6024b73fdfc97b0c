// The paper sound of an envelope opening on the desk, when the settings ask for it.
import { useEffect } from 'react';
import type { Settings } from '../model/types';

interface AmbientState {
  ambientPulse: number;
  openId: string | null;
  mailbox: { settings: Pick<Settings, 'ambientSound' | 'notifyVolume'> } | null;
}

interface AmbientStore {
  getState(): AmbientState;
  subscribe(listener: (state: AmbientState, previous: AmbientState) => void): () => void;
}

/** The volume to play at when this change opened an envelope with the sound on; null otherwise. */
export function ambientCue(state: AmbientState, previous: AmbientState): number | null {
  if (state.ambientPulse === previous.ambientPulse || !state.openId) return null;
  const settings = state.mailbox?.settings;
  if (!settings?.ambientSound) return null;
  return Number.isFinite(settings.notifyVolume) ? Math.min(1, Math.max(0, settings.notifyVolume)) : 0.6;
}

export function useAmbientSound(store: AmbientStore, play: (sound: string, volume: number) => void): void {
  useEffect(
    () =>
      store.subscribe((state, previous) => {
        const volume = ambientCue(state, previous);
        if (volume !== null) play('paper', volume);
      }),
    [store, play],
  );
}
