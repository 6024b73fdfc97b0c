export * from './types';
export * from './settings';
export * from './catalog';
export * from './mailbox';
export * from './operations';
export * from './search';
export * from './boxes';
export { conditionMatches, ruleFieldValue, ruleMatches, matchingRuleWith, ruleFields, ruleOps, ruleActionKinds, moveFolders } from '../rules/match';
export type { QuickTarget } from '../rules/quick';
