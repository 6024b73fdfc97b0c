import type { ProviderPreset } from '../../accounts/providers';

/** A preset's name as shown: the providers' own names as they are, the custom one in the interface's language. */
export function presetLabel(preset: Pick<ProviderPreset, 'id' | 'label'>, t: (key: string) => string): string {
  return preset.id === 'custom' ? t('account.preset.custom') : preset.label;
}
