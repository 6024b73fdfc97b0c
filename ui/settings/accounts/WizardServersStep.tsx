import { providerPresets } from '../../accounts/providers';
import { presetLabel } from './presetLabel';
import { useTexts } from '../port';
import { OutcomeList } from './OutcomeList';
import { ReceiptChoice } from './ReceiptChoice';
import { ServerBoxes } from './ServerBoxes';
import type { AccountFormState } from './useAccountForm';

/** Second step: the servers found for the provider, each testable with a typed password. */
export function WizardServersStep({ state }: { state: AccountFormState }) {
  const { t } = useTexts();
  const { form } = state;
  const preset = providerPresets.find((p) => p.id === form.preset);
  const label = preset ? presetLabel(preset, t) : '';
  return (
    <div className="acct-step" data-wizard-step="2">
      <p className="acct-detected" data-detected>
        {t('account.wizard.detected', { provider: label })}
      </p>
      <ServerBoxes state={state} typedPassword showOutcomes={false} />
      <ReceiptChoice receipt={form.receipt} onChange={(receipt) => state.patch({ receipt })} />
      <OutcomeList outcomes={state.outcomes} />
    </div>
  );
}
