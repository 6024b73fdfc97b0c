import { providerPresets, type AccountForm } from '../../accounts/providers';
import { cx } from '../../theme/colors';
import { useTexts } from '../port';
import { presetLabel } from './presetLabel';

/** One chip per provider preset; the form's preset is the pressed one. */
export function PresetChips(props: { preset: AccountForm['preset']; onPick(id: string): void; label: string }) {
  const { t } = useTexts();
  return (
    <div className="acct-chips" role="group" aria-label={props.label}>
      {providerPresets.map((p) => (
        <button
          key={p.id}
          type="button"
          data-preset={p.id}
          aria-pressed={p.id === props.preset}
          className={cx('acct-chip', p.id === props.preset && 'acct-chip--on')}
          onClick={() => props.onPick(p.id)}
        >
          {presetLabel(p, t)}
        </button>
      ))}
    </div>
  );
}
