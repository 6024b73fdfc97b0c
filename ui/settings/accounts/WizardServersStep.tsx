import { providerPresets } from '../../accounts/providers';
import { useTexts } from '../port';
import { OutcomeList } from './OutcomeList';
import { ReceiptChoice } from './ReceiptChoice';
import { ServerBox } from './ServerBox';
import { serverProtocols } from './serverFields';
import type { AccountFormState } from './useAccountForm';

/** Second step: the servers found for the provider, each testable with a typed password. */
export function WizardServersStep({ state }: { state: AccountFormState }) {
  const { t } = useTexts();
  const { form } = state;
  const label = providerPresets.find((p) => p.id === form.preset)?.label ?? '';
  const withPassword = form.auth === 'password';
  return (
    <div className="acct-step" data-wizard-step="2">
      <p className="acct-detected" data-detected>
        {t('account.wizard.detected', { provider: label })}
      </p>
      <div className="acct-servers">
        {serverProtocols(form).map((protocol) => (
          <ServerBox
            key={protocol}
            form={form}
            protocol={protocol}
            errors={state.errors}
            onPatch={state.patch}
            testing={state.testing}
            onTest={withPassword ? () => void state.test(protocol, { password: true }) : undefined}
          />
        ))}
      </div>
      <ReceiptChoice receipt={form.receipt} onChange={(receipt) => state.patch({ receipt })} />
      <OutcomeList outcomes={state.outcomes} />
    </div>
  );
}
